// The console pane: the window's own text area, light grey on black in a fixed-pitch font,
// read-only but selectable and copyable, kept scrolled to its end as text arrives while the
// user has not scrolled away. The core bounds its lines: it says when to take the oldest off.
// The lines are kept as they came and only those in view are laid out and painted, so that a
// piece of output costs its own length and no more, however many lines it has.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include "gui/output_buffer.h"

class QTextLayout;

namespace varnoke::gui {

class ConsolePane : public QAbstractScrollArea {
 public:
  explicit ConsolePane(QWidget* parent);

  // Appends text in the colour of its kind, and scrolls to the end when the view was there.
  void Append(const TextRun& run);
  void AppendRuns(const std::vector<TextRun>& runs);
  // Takes the oldest lines off the top, below the marker line, and shows the marker as the
  // first line for dropped lines no longer shown.
  void Trim(uint64_t oldest_lines, uint64_t dropped);
  // Colours the last line holding text (the run's end): green, red, or as it was written.
  void ColourLastLine(const QColor& colour);
  // Empties the pane, the marker line with it.
  void Clear();
  // Whether the view shows the end of the text.
  bool AtEnd() const;

  // What the pane shows, line by line from the top (the marker line first when there is one;
  // the last line is the unfinished one, empty after a line feed).
  int LineCount() const;
  QString LineText(int line) const;
  // The colour the character at column (from 0, in UTF-16 units) of a line is painted in.
  QColor ColourAt(int line, int column) const;
  // The whole text, the lines joined by line feeds.
  QString Text() const;
  // Where a character is in the viewport: its left edge, half a line down.
  QPoint PointAt(int line, int column) const;

  bool HasSelection() const;
  QString SelectedText() const;
  void Copy() const;
  void SelectAll();

  // Called with every key pressed in the pane (modifier keys alone excepted); true when it
  // took the key, which then does nothing else.
  std::function<bool()> OnKey;
  // A double-click on a line's text at a column (from 0, in bytes of its UTF-8); true when it
  // opened something, which then selects nothing.
  std::function<bool(const std::string& line, size_t column)> OnDoubleClick;
  // The context menu's Save Log.
  std::function<void()> OnSaveLog;

  static const QColor kOutputColour;
  static const QColor kDiagnosticColour;
  static const QColor kInputColour;
  static const QColor kFinishedColour;
  static const QColor kFailedColour;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Where the colour changes within a line.
  struct Span {
    int Start;
    QRgb Colour;
  };
  // A whole line: a stretch of one of the pieces of text, as they came, one string each (so
  // that a piece of many lines costs one string, not one a line).
  struct Line {
    int64_t Piece;  // by its number since the pane was emptied
    int Start;
    int Length;
    QRgb Colour;  // from the line's start
  };
  // A line as it is painted.
  struct LineView {
    QStringView Text;
    QRgb Colour;
    const std::vector<Span>* Changes;  // later changes, in order; null for none
  };
  // A place in the text: a line by its number since the pane was emptied (the marker line is
  // kMarkerLine, before every other), and a column in it. Taking lines off the top leaves
  // the other places where they are.
  struct Spot {
    int64_t Line = 0;
    int Column = 0;
    auto operator<=>(const Spot&) const = default;
  };
  static constexpr int64_t kMarkerLine = -1;

  LineView ViewOf(int line) const;
  int LineOf(const Spot& spot) const;
  Spot SpotOf(int line, int column) const;
  Spot SpotAt(const QPoint& point) const;
  void Lay(int line, QTextLayout& layout) const;
  int LineHeight() const;
  int VisibleLines() const;
  int Left() const;
  // Sets the scroll bars' ranges; the view follows the end when it was there.
  void Relayout();
  void SetTop(int line);
  void MoveCaret(const Spot& to, bool extend);
  void ShowCaret();
  QString Between(const Spot& from, const Spot& to) const;
  void SelectWordAt(const Spot& spot);
  void OfferSelection() const;

  std::deque<QString> pieces_;
  int64_t first_piece_ = 0;                       // the number of the first piece kept
  std::deque<Line> lines_;                        // the whole lines
  std::map<int64_t, std::vector<Span>> changes_;  // of the whole lines that change colour
  // The unfinished last line (empty after a line feed), below the whole ones.
  QString open_;
  QRgb open_colour_;
  std::vector<Span> open_changes_;
  QString marker_;       // empty while no line was taken off
  int64_t removed_ = 0;  // lines taken off the top since the pane was emptied
  int widest_ = 0;       // the longest line's length, in characters
  bool follow_ = true;
  bool adjusting_ = false;  // the pane moves its own scroll bars: no sign of the user's wish
  bool selecting_ = false;
  Spot anchor_;
  Spot caret_;
};

}  // namespace varnoke::gui
