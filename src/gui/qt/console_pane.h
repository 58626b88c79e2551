// The console pane: the window's own text area, light grey on black in a fixed-pitch font,
// read-only but selectable and copyable, kept scrolled to its end as text arrives.
#pragma once

#include <functional>

#include <QPlainTextEdit>
#include <QTextCharFormat>

#include "gui/output_buffer.h"

namespace varnoke::gui {

class ConsolePane : public QPlainTextEdit {
 public:
  explicit ConsolePane(QWidget* parent);

  // Appends text in the colour of its kind and scrolls to the end.
  void Append(const TextRun& run);
  // Called with every key pressed in the pane (modifier keys alone excepted); true when it
  // took the key, which then does nothing else.
  std::function<bool()> OnKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTextCharFormat output_format_;
  QTextCharFormat diagnostic_format_;
};

}  // namespace varnoke::gui
