/*
 * Shows a run's text in a scroll area that paints it line by line. Finished lines are stretches of
 * shared piece strings, the unfinished last line is kept apart, and a marker line may stand on
 * top. AppendRuns and Trim change the lines and then call Relayout for the scroll ranges; painting
 * and mouse hits lay out single lines through Lay. Lines are numbered in two ways: by row as shown
 * now, marker included, and by a count since the last Clear (removed_ plus index), which the
 * selection and the colour changes use because a trim does not shift it.
 */
#include "gui/qt/console_pane.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include "engine/messages.h"
#include "gui/pane_lines.h"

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
// Room between the pane's edge and the text.
constexpr int kMargin = 4;

// Pressing Shift or Ctrl on the way to a key combination must not count as a key for OnKey.
bool ModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
         key == Qt::Key_NumLock || key == Qt::Key_ScrollLock || key == 0 || key == Qt::Key_unknown;
}

QRgb ColourOf(TextKind kind) {
  switch (kind) {
    case TextKind::Diagnostic:
      return ConsolePane::kDiagnosticColour.rgb();
    case TextKind::Input:
      return ConsolePane::kInputColour.rgb();
    default:
      return ConsolePane::kOutputColour.rgb();  // a kind this pane does not know: output
  }
}

bool WordCharacter(QChar c) {
  return c.isLetterOrNumber() || c == '_';
}

}  // namespace

ConsolePane::ConsolePane(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("consolePane");
  setAcceptDrops(false);  // dropped files are the window's
  setFocusPolicy(Qt::StrongFocus);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kBackground);
  colours.setColor(QPalette::Text, kOutputColour);
  setPalette(colours);
  setFrameShape(QFrame::NoFrame);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  // Where the bar is moved to, by the user or by ShowCaret, decides whether new text is followed:
  // at the foot yes, elsewhere no. adjusting_ marks the moves made in Relayout and SetTop, which
  // must leave follow_ alone.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!adjusting_) follow_ = value >= verticalScrollBar()->maximum();
  });
  open_colour_ = kOutputColour.rgb();
  Relayout();
}

int ConsolePane::LineHeight() const {
  // At least 1, since other methods divide by it.
  return std::max(1, fontMetrics().height());
}

int ConsolePane::VisibleLines() const {
  return std::max(1, viewport()->height() / LineHeight());
}

int ConsolePane::Left() const {
  return kMargin - horizontalScrollBar()->value();
}

// The unfinished line counts even when empty, so there is at least one row; 3 finished lines and a
// marker make 5.
int ConsolePane::LineCount() const {
  return static_cast<int>(lines_.size()) + 1 + (marker_.isEmpty() ? 0 : 1);
}

// Takes a row, marker included. The view points into the pane's own strings and colour lists, so
// it must not be kept across a change to them.
ConsolePane::LineView ConsolePane::ViewOf(int line) const {
  if (!marker_.isEmpty()) {
    // The marker is help, not the run's output.
    if (line == 0) return {marker_, kDiagnosticColour.rgb(), nullptr};
    --line;
  }
  // A row outside the text gives an empty view instead of a read past lines_.
  if (line < 0 || line > static_cast<int>(lines_.size())) return {{}, kOutputColour.rgb(), nullptr};
  if (line == static_cast<int>(lines_.size())) {
    return {open_, open_colour_, open_changes_.empty() ? nullptr : &open_changes_};
  }
  const Line& whole = lines_[static_cast<size_t>(line)];
  // Piece numbers run on while old pieces are dropped from the front: with first_piece_ at 5,
  // piece 7 is at index 2.
  QStringView text = QStringView(pieces_[static_cast<size_t>(whole.Piece - first_piece_)])
                         .mid(whole.Start, whole.Length);
  auto changes = changes_.find(removed_ + line);
  return {text, whole.Colour, changes == changes_.end() ? nullptr : &changes->second};
}

QString ConsolePane::LineText(int line) const {
  return ViewOf(line).Text.toString();
}

QColor ConsolePane::ColourAt(int line, int column) const {
  LineView view = ViewOf(line);
  QRgb colour = view.Colour;
  if (view.Changes != nullptr) {
    // Changes are in order of Start, and the last one at or before the column wins: a change at 4
    // colours column 4 but not column 3.
    for (const Span& change : *view.Changes) {
      if (change.Start > column) break;
      colour = change.Colour;
    }
  }
  return QColor(colour);
}

// Joins the rows as shown, marker included. Output that ends in a line feed gives a text that ends
// in one, as the empty unfinished line is a row too.
QString ConsolePane::Text() const {
  QString text;
  for (int line = 0; line < LineCount(); ++line) {
    if (line > 0) text += '\n';
    text += LineText(line);
  }
  return text;
}

bool ConsolePane::AtEnd() const {
  return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void ConsolePane::Append(const TextRun& run) {
  AppendRuns({run});
}

// With "ab" unfinished, a run "c\nde\nf" makes the piece "abc\nde\nf": it holds the lines "abc"
// (start 0, length 3) and "de" (start 4, length 2), and "f" becomes the unfinished line.
void ConsolePane::AppendRuns(const std::vector<TextRun>& runs) {
  // One string for the piece, the unfinished line first: each line it ends is a stretch of it.
  QString piece = open_;
  std::vector<Span> colours;  // where each run starts in the piece
  for (const TextRun& run : runs) {
    if (run.Text.empty()) continue;
    colours.push_back({static_cast<int>(piece.size()), ColourOf(run.Kind)});
    piece += QString::fromStdString(run.Text);
  }
  // Past this point there is at least one span, which all.front() below needs.
  if (colours.empty()) return;
  // The open line's colours, then the runs': the colour of each place in the piece.
  std::vector<Span> all = {{0, open_colour_}};
  all.insert(all.end(), open_changes_.begin(), open_changes_.end());
  // With no unfinished text its colour covers nothing, and the first run sets the colour.
  if (open_.isEmpty()) all.clear();
  for (const Span& run : colours) {
    // A run in the colour already in force needs no span of its own.
    if (all.empty() || all.back().Colour != run.Colour) {
      if (!all.empty() && all.back().Start == run.Start) all.pop_back();
      if (all.empty() || all.back().Colour != run.Colour) all.push_back(run);
    }
  }
  size_t next = 0;  // the first colour span after the line's start
  QRgb colour = all.front().Colour;
  // The number this piece gets once it is pushed at the end; its lines note it beforehand.
  int64_t number = first_piece_ + static_cast<int64_t>(pieces_.size());
  int start = 0;
  bool kept = false;
  // Gives the colour at the line's start and collects the changes inside the line, counted from
  // that start. With spans grey at 0 and yellow at 5, the line from 3 to 8 is grey with a change
  // to yellow at 2. next and colour carry over from call to call, so lines must be taken in order.
  auto take_changes = [&](int from, int end, std::vector<Span>& changes) {
    while (next < all.size() && all[next].Start <= from) colour = all[next++].Colour;
    QRgb line_colour = colour;
    while (next < all.size() && all[next].Start < end) {
      changes.push_back({all[next].Start - from, all[next].Colour});
      colour = all[next++].Colour;
    }
    return line_colour;
  };
  for (qsizetype feed; (feed = piece.indexOf('\n', start)) >= 0;
       start = static_cast<int>(feed) + 1) {
    int length = static_cast<int>(feed) - start;
    std::vector<Span> changes;
    QRgb line_colour = take_changes(start, static_cast<int>(feed), changes);
    if (!changes.empty()) {
      // The key is the number the line is about to get, so it is worked out before the line is
      // pushed.
      changes_[removed_ + static_cast<int64_t>(lines_.size())] = std::move(changes);
    }
    lines_.push_back({number, start, length, line_colour});
    // A trim does not lower this; Clear sets it back to 0.
    widest_ = std::max(widest_, length);
    kept = true;
  }
  open_changes_.clear();
  open_colour_ = take_changes(start, static_cast<int>(piece.size()), open_changes_);
  open_ = piece.mid(start);
  widest_ = std::max(widest_, static_cast<int>(open_.size()));
  // A piece that ended no line is not stored: its text is all in open_, which the next piece
  // starts with. Otherwise the tail is cut off here, as it would be held twice.
  if (kept) {
    piece.truncate(start);
    pieces_.push_back(std::move(piece));
  }
  Relayout();
  viewport()->update();
}

void ConsolePane::Trim(uint64_t oldest_lines, uint64_t dropped) {
  // Read before the lines go, as Relayout may move the bar to fit the shorter range.
  int top = verticalScrollBar()->value();
  bool had_marker = !marker_.isEmpty();
  // PaneLines asks for one line more than the finished ones when the unfinished line is to go as
  // well: with 5 finished lines and 6 asked for, 5 are erased here and the open line is cleared
  // below.
  auto taken = static_cast<int64_t>(std::min<uint64_t>(oldest_lines, lines_.size()));
  lines_.erase(lines_.begin(), lines_.begin() + taken);
  removed_ += taken;
  if (oldest_lines > static_cast<uint64_t>(taken)) {
    // The unfinished line goes too (the next piece's first line ends it).
    open_.clear();
    open_changes_.clear();
    open_colour_ = kOutputColour.rgb();
    // The unfinished line had a number too; counting it as removed sends a selection end inside it
    // on to the first line kept.
    ++removed_;
    ++taken;
  }
  // Keys are line numbers in rising order, so those below removed_ belong to lines taken off.
  changes_.erase(changes_.begin(), changes_.lower_bound(removed_));
  // A piece goes with its last line.
  int64_t first_used =
      lines_.empty() ? first_piece_ + static_cast<int64_t>(pieces_.size()) : lines_.front().Piece;
  // With no finished line left, first_used is one past the last piece and the whole store is
  // emptied.
  while (first_piece_ < first_used) {
    pieces_.pop_front();
    ++first_piece_;
  }
  marker_ = QString::fromStdString(DroppedLinesText(dropped));
  // A place in the lines taken off moves to the first line kept.
  for (Spot* spot : {&anchor_, &caret_}) {
    // When both ends lay in the removed lines they meet here, and nothing stays selected.
    if (spot->Line != kMarkerLine && spot->Line < removed_) *spot = {removed_, 0};
  }
  Relayout();
  if (!follow_) {
    // The lines being read stay in view; when they went, the first line kept shows below the
    // marker.
    bool marker_at_top = had_marker && top == 0;
    // A pane scrolled up to the marker stays on it.
    if (!marker_at_top) {
      // Rows move up by the lines taken, and down by one when the marker is new: top 50 with 20
      // taken becomes 31, or 30 if the marker was there before. A top of 10 would fall below 0 and
      // becomes 1, the row under the marker.
      SetTop(static_cast<int>(std::max<int64_t>(1, top - taken + (had_marker ? 0 : 1))));
    }
  }
  viewport()->update();
}

void ConsolePane::ColourLastLine(const QColor& colour) {
  if (!open_.trimmed().isEmpty()) {
    open_colour_ = colour.rgb();
    open_changes_.clear();
    viewport()->update();
    return;
  }
  // The unfinished line is blank, so the last finished line that is not blank takes the colour; if
  // there is none, nothing changes.
  for (size_t line = lines_.size(); line-- > 0;) {
    // ViewOf wants the row with the marker counted, while lines_ and changes_ go without it.
    int row = static_cast<int>(line) + (marker_.isEmpty() ? 0 : 1);
    if (ViewOf(row).Text.trimmed().isEmpty()) continue;
    lines_[line].Colour = colour.rgb();
    changes_.erase(removed_ + static_cast<int64_t>(line));
    viewport()->update();
    return;
  }
}

void ConsolePane::Clear() {
  lines_.clear();
  pieces_.clear();
  changes_.clear();
  first_piece_ = 0;
  open_.clear();
  open_changes_.clear();
  open_colour_ = kOutputColour.rgb();
  marker_.clear();
  // Line numbers start again at 0, so the changes and both selection ends, which hold such
  // numbers, are reset along with this.
  removed_ = 0;
  widest_ = 0;
  anchor_ = caret_ = {};
  follow_ = true;
  Relayout();
  viewport()->update();
}

void ConsolePane::Relayout() {
  // Setting a range can move the bar and signal a new value, which must not pass for a scroll by
  // the user.
  adjusting_ = true;
  QScrollBar* bar = verticalScrollBar();
  int visible = VisibleLines();
  // The largest value is the top row that puts the last row at the foot: 100 rows with 30 visible
  // give 70.
  bar->setRange(0, std::max(0, LineCount() - visible));
  bar->setPageStep(visible);
  if (follow_) bar->setValue(bar->maximum());
  QScrollBar* across = horizontalScrollBar();
  // An estimate from the longest line's length, so that no line has to be laid out for it.
  int wide = widest_ * fontMetrics().horizontalAdvance(QLatin1Char('M')) + 2 * kMargin;
  across->setRange(0, std::max(0, wide - viewport()->width()));
  across->setPageStep(std::max(1, viewport()->width()));
  across->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M'))));
  adjusting_ = false;
}

// Trim uses this when the pane is not following; an unmarked move that ended at the foot would
// turn following on.
void ConsolePane::SetTop(int line) {
  adjusting_ = true;
  verticalScrollBar()->setValue(line);
  adjusting_ = false;
}

// Drawing, mouse hits and caret places all use this layout, so a column means the same place in
// each.
void ConsolePane::Lay(int line, QTextLayout& layout) const {
  layout.setText(LineText(line));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  LineView view = ViewOf(line);
  auto add = [&formats](int start, int end, QRgb colour) {
    if (end <= start) return;
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = end - start;
    range.format.setForeground(QColor(colour));
    formats << range;
  };
  int start = 0;
  QRgb colour = view.Colour;
  if (view.Changes != nullptr) {
    // Turns change starts into stretches: a line of 9 characters with a change at 4 gets 0 to 4 in
    // its own colour and 4 to 9 in the new one.
    for (const Span& change : *view.Changes) {
      add(start, change.Start, colour);
      start = change.Start;
      colour = change.Colour;
    }
  }
  add(start, static_cast<int>(layout.text().size()), colour);
  layout.setFormats(formats);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine text_line = layout.createLine();
  if (text_line.isValid()) text_line.setPosition(QPointF(0, 0));
  layout.endLayout();
}

// The way back from SpotOf: with 100 lines removed and a marker shown, line number 120 is row 21.
int ConsolePane::LineOf(const Spot& spot) const {
  if (spot.Line == kMarkerLine) return 0;
  return static_cast<int>(spot.Line - removed_) + (marker_.isEmpty() ? 0 : 1);
}

ConsolePane::Spot ConsolePane::SpotOf(int line, int column) const {
  // Both values are brought into range here, so callers may pass INT32_MAX for a line's end or a
  // row past the text.
  line = std::clamp(line, 0, LineCount() - 1);
  column = std::clamp(column, 0, static_cast<int>(LineText(line).size()));
  if (!marker_.isEmpty()) {
    if (line == 0) return {kMarkerLine, column};
    --line;
  }
  return {removed_ + line, column};
}

ConsolePane::Spot ConsolePane::SpotAt(const QPoint& point) const {
  int y = point.y();
  // Division rounds toward 0, which would put a point just above the pane on its top row. With a
  // line height of 16, y of -1 to -16 gives one row up and -17 gives two.
  int line =
      verticalScrollBar()->value() + (y < 0 ? -1 - (-y - 1) / LineHeight() : y / LineHeight());
  if (line < 0) return SpotOf(0, 0);
  if (line >= LineCount()) return SpotOf(LineCount() - 1, INT32_MAX);
  QTextLayout layout;
  Lay(line, layout);
  int column = layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(point.x() - Left()) : 0;
  return SpotOf(line, column);
}

QPoint ConsolePane::PointAt(int line, int column) const {
  QTextLayout layout;
  Lay(line, layout);
  int x = layout.lineCount() > 0 ? static_cast<int>(layout.lineAt(0).cursorToX(column)) : 0;
  // The middle of the row's height, so that SpotAt finds the same row from this point.
  return {Left() + x, (line - verticalScrollBar()->value()) * LineHeight() + LineHeight() / 2};
}

void ConsolePane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  int height = LineHeight();
  int top = verticalScrollBar()->value();
  // The caret lies before the anchor after a drag or a key move backwards, so the two are put in
  // order first.
  Spot from = std::min(anchor_, caret_);
  Spot to = std::max(anchor_, caret_);
  bool selection = from != to;
  QTextCharFormat selected;
  selected.setBackground(palette().color(QPalette::Highlight));
  selected.setForeground(palette().color(QPalette::HighlightedText));
  int bottom = viewport()->height();
  for (int line = top, y = 0; line < LineCount() && y < bottom; ++line, y += height) {
    QTextLayout layout;
    Lay(line, layout);
    QList<QTextLayout::FormatRange> marked;
    int length = static_cast<int>(layout.text().size());
    if (selection) {
      Spot start = SpotOf(line, 0);
      Spot end = SpotOf(line, length);
      // Does the selection touch this row at all? If so, it is marked from column 0 when it began
      // on an earlier line, and to the row's length when it goes on to a later one.
      if (from <= end && to >= start) {
        int first = from.Line == start.Line ? from.Column : 0;
        int last = to.Line == start.Line ? to.Column : length;
        if (last > first) marked << QTextLayout::FormatRange{first, last - first, selected};
        if (to.Line != start.Line && from <= end) {
          // The line end is selected too: a character's width of it shows.
          int x = Left() + static_cast<int>(layout.lineAt(0).cursorToX(length));
          painter.fillRect(x, y, fontMetrics().horizontalAdvance(QLatin1Char(' ')), height,
                           palette().color(QPalette::Highlight));
        }
      }
    }
    layout.draw(&painter, QPointF(Left(), y), marked);
    if (hasFocus() && LineOf(caret_) == line) {
      layout.drawCursor(&painter, QPointF(Left(), y), caret_.Column);
    }
  }
}

// from must not lie after to. From column 2 of "abcd" to column 1 of the next line "xy" gives
// "cd\nx".
QString ConsolePane::Between(const Spot& from, const Spot& to) const {
  QString text;
  for (int line = LineOf(from); line <= LineOf(to) && line < LineCount(); ++line) {
    QString whole = LineText(line);
    int first = line == LineOf(from) ? from.Column : 0;
    int last = line == LineOf(to) ? to.Column : static_cast<int>(whole.size());
    text += whole.mid(first, last - first);
    if (line != LineOf(to)) text += '\n';
  }
  return text;
}

bool ConsolePane::HasSelection() const {
  return anchor_ != caret_;
}

QString ConsolePane::SelectedText() const {
  return Between(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void ConsolePane::Copy() const {
  // With nothing selected the clipboard keeps what it holds.
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void ConsolePane::OfferSelection() const {
  QClipboard* clipboard = QApplication::clipboard();
  // Some systems, such as X11, have a second clipboard for the text now selected, pasted with the
  // middle button; elsewhere this does nothing.
  if (HasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(SelectedText(), QClipboard::Selection);
  }
}

void ConsolePane::SelectAll() {
  anchor_ = SpotOf(0, 0);
  caret_ = SpotOf(LineCount() - 1, INT32_MAX);
  OfferSelection();
  viewport()->update();
}

void ConsolePane::MoveCaret(const Spot& to, bool extend) {
  caret_ = to;
  // When extending, the anchor stays and the stretch up to the new caret is selected; otherwise
  // both ends meet and the selection goes.
  if (!extend) anchor_ = to;
  ShowCaret();
  if (extend) OfferSelection();
  viewport()->update();
}

void ConsolePane::ShowCaret() {
  int line = LineOf(caret_);
  int top = verticalScrollBar()->value();
  int visible = VisibleLines();
  // These moves are not marked as adjusting_, so a caret that scrolls the pane up off its foot
  // stops the following, and one that scrolls it back to the last row resumes it.
  if (line < top) verticalScrollBar()->setValue(line);
  if (line >= top + visible) verticalScrollBar()->setValue(line - visible + 1);
  QPoint at = PointAt(line, caret_.Column);
  QScrollBar* across = horizontalScrollBar();
  // x already has the sideways scroll taken off, so its distance from the margin is the move
  // needed: x of -20 with a margin of 4 moves the bar back by 24.
  if (at.x() < kMargin) across->setValue(across->value() + at.x() - kMargin);
  if (at.x() > viewport()->width() - kMargin) {
    across->setValue(across->value() + at.x() - viewport()->width() + kMargin);
  }
}

void ConsolePane::SelectWordAt(const Spot& spot) {
  QString text = LineText(LineOf(spot));
  // Grows both ways from the spot: column 5 in "foo bar_1," selects columns 4 to 9, "bar_1". At
  // the end of a line that does not end in a word, nothing is selected.
  int start = std::min(spot.Column, static_cast<int>(text.size()));
  int end = start;
  while (start > 0 && WordCharacter(text[start - 1])) --start;
  while (end < text.size() && WordCharacter(text[end])) ++end;
  if (end == start && end < text.size()) ++end;  // not in a word: the character
  anchor_ = {spot.Line, start};
  caret_ = {spot.Line, end};
  OfferSelection();
  viewport()->update();
}

void ConsolePane::keyPressEvent(QKeyEvent* event) {
  // OnKey comes first, and a key it takes does nothing else here, not even copy.
  if (!ModifierOnly(event->key()) && OnKey && OnKey()) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    event->accept();
    return;
  }
  int line = LineOf(caret_);
  int column = caret_.Column;
  int page = VisibleLines();
  // The moves, each with the one that selects as it goes.
  const struct {
    QKeySequence::StandardKey move, select;
    int lines;    // down, or up when less than 0
    int columns;  // right, or left
    int where;    // 0: as above; 1: the line's start, 2: its end, 3: the text's start, 4: its end
  } moves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, 0, 1, 0},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, 0, -1, 0},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, 1, 0, 0},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, -1, 0, 0},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, page, 0, 0},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, -page, 0, 0},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, 0, 0, 1},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, 0, 0, 2},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, 0, 0, 3},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, 0, 0, 4},
  };
  for (const auto& move : moves) {
    // The selecting form is tried first; when it matches, the anchor is left where it is.
    bool extend = event->matches(move.select);
    if (!extend && !event->matches(move.move)) continue;
    Spot to;
    if (move.where == 1) {
      to = SpotOf(line, 0);
    } else if (move.where == 2) {
      to = SpotOf(line, INT32_MAX);
    } else if (move.where == 3) {
      to = SpotOf(0, 0);
    } else if (move.where == 4) {
      to = SpotOf(LineCount() - 1, INT32_MAX);
    } else if (move.columns < 0 && column == 0 && line > 0) {
      to = SpotOf(line - 1, INT32_MAX);  // back over the line end
    } else if (move.columns > 0 && column >= LineText(line).size() && line + 1 < LineCount()) {
      to = SpotOf(line + 1, 0);
    } else {
      // SpotOf limits the result, so moving up from column 40 to a line of 10 characters lands at
      // 10. The old column is not remembered for the next move.
      to = SpotOf(line + move.lines, column + move.columns);
    }
    MoveCaret(to, extend);
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ConsolePane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  caret_ = SpotAt(event->position().toPoint());
  // With Shift held, the old anchor stays and the selection stretches to the place clicked.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
  selecting_ = true;
  viewport()->update();
}

void ConsolePane::mouseMoveEvent(QMouseEvent* event) {
  // A drag counts when the press that began it was taken by this pane.
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  QPoint at = event->position().toPoint();
  caret_ = SpotAt(at);
  // Dragged past the pane's top or foot: the text comes into view a line at a time.
  if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (at.y() >= viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  viewport()->update();
}

void ConsolePane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && selecting_) {
    selecting_ = false;
    OfferSelection();
  }
}

void ConsolePane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Spot at = SpotAt(event->position().toPoint());
  QString line = LineText(LineOf(at));
  // Spots count UTF-16 units, but OnDoubleClick gets UTF-8 text and a byte offset: column 1 in
  // "é.txt" is byte 2.
  size_t column = static_cast<size_t>(line.left(at.Column).toUtf8().size());
  if (OnDoubleClick && OnDoubleClick(line.toStdString(), column)) {
    selecting_ = false;
    anchor_ = caret_ = at;
    viewport()->update();
    event->accept();
    return;
  }
  SelectWordAt(at);
  // A small move before the button is released must not drag the caret off the word.
  selecting_ = false;
}

void ConsolePane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(msg::kPaneCopy, this, [this] { Copy(); });
  copy->setObjectName("paneCopyAction");
  copy->setEnabled(HasSelection());
  menu.addAction(msg::kPaneSelectAll, this, [this] { SelectAll(); })
      ->setObjectName("paneSelectAllAction");
  menu.addSeparator();
  menu.addAction(msg::kMenuSaveLog, this,
                 [this] {
                   if (OnSaveLog) OnSaveLog();
                 })
      ->setObjectName("paneSaveLogAction");
  // exec returns once the menu is closed, so the menu can live on the stack.
  menu.exec(event->globalPos());
}

void ConsolePane::scrollContentsBy(int, int) {
  // Painting works from the bars' values, so a scroll needs no more than a repaint.
  viewport()->update();
}

bool ConsolePane::viewportEvent(QEvent* event) {
  // A smaller pane (the window resized, a list shown below it, a scroll bar come) still shows
  // the last line.
  if (event->type() == QEvent::Resize) Relayout();
  return QAbstractScrollArea::viewportEvent(event);
}

void ConsolePane::focusInEvent(QFocusEvent* event) {
  viewport()->update();  // the caret shows
  QAbstractScrollArea::focusInEvent(event);
}

void ConsolePane::focusOutEvent(QFocusEvent* event) {
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void ConsolePane::changeEvent(QEvent* event) {
  // Row height and the width estimate come from the font, so the scroll ranges are worked out
  // anew.
  if (event->type() == QEvent::FontChange) Relayout();
  QAbstractScrollArea::changeEvent(event);
}

}  // namespace varnoke::gui
