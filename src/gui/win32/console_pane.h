// The console pane on Windows: a rich-edit control of the window's own, light grey on black in
// a fixed-pitch font, read-only but selectable and copyable, kept scrolled to its end; other
// programs read its text with WM_GETTEXT.
#pragma once

#include <windows.h>

#include <functional>

#include "gui/output_buffer.h"

namespace varnoke::gui {

class ConsolePane {
 public:
  // Creates the control as a child of parent; false when it cannot be created.
  bool Create(HWND parent, HINSTANCE instance);
  HWND handle() const { return handle_; }
  // Appends text in the colour of its kind and scrolls to the end.
  void Append(const TextRun& run);
  // Called with every key pressed in the pane (modifier keys alone excepted); true when it
  // took the key, which then does nothing else.
  std::function<bool()> OnKey;

 private:
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR self);
  HWND handle_ = nullptr;
  bool swallow_char_ = false;
};

}  // namespace varnoke::gui
