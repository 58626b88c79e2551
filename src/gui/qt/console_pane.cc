#include "gui/qt/console_pane.h"

#include <cstdio>

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "engine/messages.h"

namespace varnoke::gui {

const QColor ConsolePane::kOutputColour(192, 192, 192);
// Diagnostics (help for people, not the system's messages) stand out in yellow.
const QColor ConsolePane::kDiagnosticColour(255, 215, 95);
// What the user typed for a running program, apart from what the program wrote.
const QColor ConsolePane::kInputColour(135, 255, 255);
const QColor ConsolePane::kFinishedColour(95, 215, 95);
const QColor ConsolePane::kFailedColour(255, 95, 95);

namespace {

const QColor kBackground(0, 0, 0);

bool ModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
         key == Qt::Key_NumLock || key == Qt::Key_ScrollLock || key == 0 || key == Qt::Key_unknown;
}

QString MarkerText(uint64_t dropped) {
  char text[256];
  std::snprintf(text, sizeof text, msg::kDroppedLinesFormat,
                static_cast<unsigned long long>(dropped));
  return QString::fromUtf8(text);
}

// The marker line's block is known by this state (a cleared pane has none).
constexpr int kMarkerState = 1;

}  // namespace

ConsolePane::ConsolePane(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("consolePane");
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  setAcceptDrops(false);  // dropped files are the window's
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kBackground);
  colours.setColor(QPalette::Text, kOutputColour);
  setPalette(colours);
  setFrameShape(QFrame::NoFrame);
  output_format_.setForeground(kOutputColour);
  diagnostic_format_.setForeground(kDiagnosticColour);
  input_format_.setForeground(kInputColour);
}

bool ConsolePane::AtEnd() const {
  return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void ConsolePane::Append(const TextRun& run) {
  bool at_end = AtEnd();
  int scrolled = verticalScrollBar()->value();
  const QTextCharFormat* format = &output_format_;  // a kind this pane does not know: output
  if (run.Kind == TextKind::Diagnostic) format = &diagnostic_format_;
  if (run.Kind == TextKind::Input) format = &input_format_;
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromStdString(run.Text), *format);
  cursor.endEditBlock();
  verticalScrollBar()->setValue(at_end ? verticalScrollBar()->maximum() : scrolled);
}

void ConsolePane::Trim(uint64_t oldest_lines, uint64_t dropped) {
  bool at_end = AtEnd();
  bool has_marker = document()->firstBlock().userState() == kMarkerState;
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::Start);
  if (has_marker) cursor.movePosition(QTextCursor::NextBlock);
  QTextCursor end = cursor;
  end.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor,
                   static_cast<int>(std::min<uint64_t>(oldest_lines, INT32_MAX)));
  if (end.blockNumber() == cursor.blockNumber() && oldest_lines > 0) {
    end.movePosition(QTextCursor::End);
  }
  if (2 * (end.blockNumber() - cursor.blockNumber()) > document()->blockCount()) {
    // Most of the pane goes: taking out what stays and writing it back is much quicker than
    // removing the rest.
    end.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextDocumentFragment kept = end.selection();
    cursor.endEditBlock();
    document()->clear();
    cursor = QTextCursor(document());
    cursor.beginEditBlock();
    cursor.insertFragment(kept);
    has_marker = false;
  } else {
    cursor.setPosition(end.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  // The marker line, written over or put in first.
  QTextCursor marker(document());
  marker.movePosition(QTextCursor::Start);
  if (has_marker) {
    marker.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    marker.insertText(MarkerText(dropped), diagnostic_format_);
  } else {
    marker.insertText(MarkerText(dropped) + "\n", diagnostic_format_);
  }
  document()->firstBlock().setUserState(kMarkerState);
  cursor.endEditBlock();
  if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsolePane::ColourLastLine(const QColor& colour) {
  QTextBlock block = document()->lastBlock();
  while (block.isValid() && block.text().trimmed().isEmpty()) block = block.previous();
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(colour);
  cursor.mergeCharFormat(format);
}

void ConsolePane::keyPressEvent(QKeyEvent* event) {
  if (!ModifierOnly(event->key()) && OnKey && OnKey()) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void ConsolePane::mouseDoubleClickEvent(QMouseEvent* event) {
  QTextCursor at = cursorForPosition(event->position().toPoint());
  QString line = at.block().text();
  size_t column = static_cast<size_t>(line.left(at.positionInBlock()).toUtf8().size());
  if (OnDoubleClick && OnDoubleClick(line.toStdString(), column)) {
    event->accept();
    return;
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void ConsolePane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(msg::kPaneCopy, this, &QPlainTextEdit::copy);
  copy->setObjectName("paneCopyAction");
  copy->setEnabled(textCursor().hasSelection());
  menu.addAction(msg::kPaneSelectAll, this, [this] { selectAll(); })
      ->setObjectName("paneSelectAllAction");
  menu.addSeparator();
  menu.addAction(msg::kMenuSaveLog, this,
                 [this] {
                   if (OnSaveLog) OnSaveLog();
                 })
      ->setObjectName("paneSaveLogAction");
  menu.exec(event->globalPos());
}

void ConsolePane::resizeEvent(QResizeEvent* event) {
  // A smaller pane (the window resized, a list shown below it) still shows the last line.
  bool at_end = AtEnd();
  QPlainTextEdit::resizeEvent(event);
  if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace varnoke::gui
