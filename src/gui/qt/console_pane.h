// The console pane: the window's own text area, light grey on black in a fixed-pitch font,
// read-only but selectable and copyable, kept scrolled to its end as text arrives while the
// user has not scrolled away. The core bounds its lines: it says when to take the oldest off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QPlainTextEdit>
#include <QTextCharFormat>

#include "gui/output_buffer.h"

namespace varnoke::gui {

class ConsolePane : public QPlainTextEdit {
 public:
  explicit ConsolePane(QWidget* parent);

  // Appends text in the colour of its kind (one edit, however long), and scrolls to the end
  // when the view was there.
  void Append(const TextRun& run);
  // Takes the oldest lines off the top, below the marker line, and shows the marker as the
  // first line for dropped lines no longer shown.
  void Trim(uint64_t oldest_lines, uint64_t dropped);
  // Colours the last line holding text (the run's end): green, red, or as it was written.
  void ColourLastLine(const QColor& colour);
  // Whether the view shows the end of the text.
  bool AtEnd() const;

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
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTextCharFormat output_format_;
  QTextCharFormat diagnostic_format_;
  QTextCharFormat input_format_;
};

}  // namespace varnoke::gui
