#include "gui/qt/console_pane.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace varnoke::gui {
namespace {

const QColor kBackground(0, 0, 0);
const QColor kLightGrey(192, 192, 192);
// Diagnostics (help for people, not the system's messages) stand out in yellow.
const QColor kDiagnosticColour(255, 215, 95);
// The pane keeps this many lines; older ones drop off the top.
constexpr int kPaneLineLimit = 100000;

bool ModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
         key == Qt::Key_NumLock || key == Qt::Key_ScrollLock || key == 0 || key == Qt::Key_unknown;
}

}  // namespace

ConsolePane::ConsolePane(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("consolePane");
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  setMaximumBlockCount(kPaneLineLimit);
  setAcceptDrops(false);  // a dropped batch file is the window's
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kBackground);
  colours.setColor(QPalette::Text, kLightGrey);
  setPalette(colours);
  setFrameShape(QFrame::NoFrame);
  output_format_.setForeground(kLightGrey);
  diagnostic_format_.setForeground(kDiagnosticColour);
}

void ConsolePane::Append(const TextRun& run) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromStdString(run.Text),
                    run.Kind == TextKind::Diagnostic ? diagnostic_format_ : output_format_);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsolePane::keyPressEvent(QKeyEvent* event) {
  if (!ModifierOnly(event->key()) && OnKey && OnKey()) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace varnoke::gui
