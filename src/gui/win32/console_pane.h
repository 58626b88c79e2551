// The console pane on Windows: a rich-edit control of the window's own, light grey on black in
// a fixed-pitch font, read-only but selectable and copyable (its context menu: Copy, Select
// All, Save Log), kept scrolled to its end with whole lines shown; other programs read its
// text with WM_GETTEXT.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "gui/output_buffer.h"

namespace varnoke::gui {

class ConsolePane {
 public:
  // Creates the control as a child of parent; false when it cannot be created.
  bool Create(HWND parent, HINSTANCE instance, UINT id);
  HWND handle() const { return handle_; }
  // Appends the runs in one go, each in the colour of its kind, and scrolls to the end.
  void Append(const std::vector<TextRun>& runs);
  // Takes the oldest lines off the top (below the marker line) and shows the marker line,
  // saying dropped lines are no longer shown, as the first line.
  void Trim(uint64_t oldest, uint64_t dropped);
  // Colours the last line holding text (the run's end), as the Qt pane does.
  void ColourLastLine(COLORREF colour);
  // The run's end: finished, or failed or stopped.
  static constexpr COLORREF kFinishedColour = RGB(95, 215, 95);
  static constexpr COLORREF kFailedColour = RGB(255, 95, 95);
  // Shows the first line at the top.
  void ScrollToTop();
  // The font for dots per inch (the window's).
  void SetDpi(int dpi);
  // Called with every key pressed in the pane (modifier keys alone excepted); true when it
  // took the key, which then does nothing else.
  std::function<bool()> OnKey;
  // A double-click: the line's text and the column (from 0, in bytes of the text) clicked.
  std::function<void(const std::string& line, size_t column)> OnDoubleClick;
  // The context menu's Save Log.
  std::function<void()> OnSaveLog;
  // Whether the context menu offers Save Log now.
  std::function<bool()> CanSaveLog;

 private:
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR self);
  void AppendText(const std::wstring& text, COLORREF colour);
  // Keeps a colour for [start, stop) in the spans (which it may overlap at their end).
  void PaintOver(LONG start, LONG stop, COLORREF colour);
  void CountLines(const std::wstring& text);
  void ScrollToEnd();
  void Trimmed(uint64_t oldest, uint64_t dropped);
  void ContextMenu(LPARAM where);
  void DoubleClicked(LPARAM where);
  std::wstring Range(LONG from, LONG to) const;

  // The control with the pane's settings (it is made again when lines are taken off).
  HWND MakeControl();

  HWND parent_ = nullptr;
  HINSTANCE instance_ = nullptr;
  UINT id_ = 0;
  int dpi_ = 96;
  HWND handle_ = nullptr;
  bool swallow_char_ = false;
  // Where the text not in the plain colour is, for making the control again.
  struct Span {
    LONG Start;
    LONG Length;
    COLORREF Colour;
  };
  std::deque<Span> spans_;
  LONG end_ = 0;  // the text's length
  // The length in characters of every whole line shown below the marker (its line end
  // counted), and of the unfinished last one: the control wraps long lines, so its own line
  // numbers are not these.
  std::deque<LONG> lines_;
  LONG open_line_ = 0;
  LONG marker_ = 0;  // the marker line's length with its line end; 0 while none is shown
};

}  // namespace varnoke::gui
