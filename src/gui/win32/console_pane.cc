#include "gui/win32/console_pane.h"

// These need windows.h first.
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <string>

#include "engine/messages.h"
#include "gui/pane_lines.h"
#include "gui/win32/menu_ids.h"
#include "platform/win32/wide_text.h"

namespace varnoke::gui {
namespace {

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// Diagnostics (help for people, not the system's messages) stand out in yellow.
constexpr COLORREF kDiagnosticColour = RGB(255, 215, 95);
// What the user typed for a running program, told apart from what it wrote.
constexpr COLORREF kInputColour = RGB(135, 215, 255);
// The marker line over trimmed output is no output either.
constexpr COLORREF kMarkerColour = RGB(128, 160, 255);
// Room for the pane's lines, long ones included.
constexpr LONG kPaneCharacterLimit = 256 << 20;
constexpr int kFontTwips = 200;  // 10 points at 96 dots per inch

bool ModifierOnly(WPARAM key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN ||
         key == VK_RWIN || key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL ||
         key == VK_LSHIFT || key == VK_RSHIFT || key == VK_LCONTROL || key == VK_RCONTROL ||
         key == VK_LMENU || key == VK_RMENU || key == VK_APPS;
}

// The text with the control's line ends: a carriage return for every line feed (one that comes
// with its own, as from cmd, is not doubled).
std::wstring PaneText(const std::string& text) {
  std::wstring wide = Widen(text);
  std::wstring out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
    out.push_back(wide[i] == L'\n' ? L'\r' : wide[i]);
  }
  return out;
}

COLORREF ColourOf(TextKind kind) {
  switch (kind) {
    case TextKind::Diagnostic:
      return kDiagnosticColour;
    case TextKind::Input:
      return kInputColour;
    default:
      return kLightGrey;
  }
}

void SetColour(HWND pane, COLORREF colour) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = colour;
  SendMessageW(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void Select(HWND pane, LONG from, LONG to) {
  CHARRANGE range{from, to};
  SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void Replace(HWND pane, const std::wstring& text) {
  SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The screen's dots per inch, which the control measures its points by.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Keeps the control from drawing until the end of the scope, then draws it once.
class NoRedraw {
 public:
  explicit NoRedraw(HWND window) : window_(window) {
    SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
  }
  ~NoRedraw() {
    SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window_, nullptr, TRUE);
  }
  NoRedraw(const NoRedraw&) = delete;
  NoRedraw& operator=(const NoRedraw&) = delete;

 private:
  HWND window_;
};

}  // namespace

bool ConsolePane::Create(HWND parent, HINSTANCE instance, UINT id) {
  if (LoadLibraryW(L"riched20.dll") == nullptr) return false;
  parent_ = parent;
  instance_ = instance;
  id_ = id;
  handle_ = MakeControl();
  if (handle_ == nullptr) return false;
  SetDpi(96);
  return true;
}

HWND ConsolePane::MakeControl() {
  HWND control = CreateWindowExW(
      0, RICHEDIT_CLASSW, L"",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
          ES_NOHIDESEL,
      0, 0, 0, 0, parent_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id_)), instance_, nullptr);
  if (control == nullptr) return nullptr;
  SendMessageW(control, EM_EXLIMITTEXT, 0, kPaneCharacterLimit);
  SendMessageW(control, EM_SETUNDOLIMIT, 0, 0);  // read-only: nothing to undo
  SendMessageW(control, EM_SETBKGNDCOLOR, 0, kBackground);
  SetWindowSubclass(control, Subclass, 1, reinterpret_cast<DWORD_PTR>(this));
  return control;
}

void ConsolePane::SetDpi(int dpi) {
  dpi_ = dpi;
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_CHARSET;
  format.crTextColor = kLightGrey;
  // The control turns points into pixels by the screen's dots per inch, not the window's.
  format.yHeight = MulDiv(kFontTwips, dpi, ScreenDpi());
  format.bCharSet = DEFAULT_CHARSET;
  format.bPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcscpy_s(format.szFaceName, L"Courier New");
  // Every character keeps its colour: only the face and size change.
  CHARFORMAT2W face = format;
  face.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET;
  SendMessageW(handle_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&face));
  SendMessageW(handle_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  ScrollToEnd();
}

void ConsolePane::AppendText(const std::wstring& text, COLORREF colour) {
  Select(handle_, -1, -1);
  SetColour(handle_, colour);
  Replace(handle_, text);
  if (colour != kLightGrey) spans_.push_back({end_, static_cast<LONG>(text.size()), colour});
  end_ += static_cast<LONG>(text.size());
}

void ConsolePane::CountLines(const std::wstring& text) {
  for (wchar_t c : text) {
    ++open_line_;
    if (c == L'\r') {
      lines_.push_back(open_line_);
      open_line_ = 0;
    }
  }
}

void ConsolePane::Append(const std::vector<TextRun>& runs) {
  if (runs.empty()) return;
  {
    NoRedraw quiet(handle_);
    for (const TextRun& run : runs) {
      std::wstring text = PaneText(run.Text);
      if (text.empty()) continue;
      AppendText(text, ColourOf(run.Kind));
      CountLines(text);
    }
  }
  // After the control has laid the text out again: it scrolls to its caret then.
  ScrollToEnd();
  if (GetFocus() == handle_) DestroyCaret();
}

void ConsolePane::Trim(uint64_t oldest, uint64_t dropped) {
  Trimmed(oldest, dropped);
  ScrollToEnd();
}

void ConsolePane::Trimmed(uint64_t oldest, uint64_t dropped) {
  LONG cut = 0;
  for (uint64_t i = 0; i < oldest && !lines_.empty(); ++i) {
    cut += lines_.front();
    lines_.pop_front();
  }
  // Taking text off the control's top costs it time for every line after (minutes for a full
  // pane under Wine): the pane is made again with the lines kept instead, in one go.
  LONG from = marker_ + cut;
  std::wstring kept = Range(from, end_);
  HWND fresh = MakeControl();
  if (fresh == nullptr) return;
  RECT place;
  GetWindowRect(handle_, &place);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&place), 2);
  bool focused = GetFocus() == handle_;
  HWND old = handle_;
  handle_ = fresh;
  SetDpi(dpi_);
  std::wstring marker = Widen(DroppedLinesText(dropped)) + L"\r";
  std::deque<Span> spans;
  spans.swap(spans_);
  end_ = 0;
  {
    NoRedraw quiet(handle_);
    AppendText(marker, kMarkerColour);
    LONG at = from;  // in the old text
    for (const Span& span : spans) {
      LONG start = std::max(span.Start, from);
      LONG stop = span.Start + span.Length;
      if (stop <= start) continue;
      if (start > at)
        AppendText(kept.substr(static_cast<size_t>(at - from), start - at), kLightGrey);
      AppendText(kept.substr(static_cast<size_t>(start - from), stop - start), span.Colour);
      at = stop;
    }
    if (at - from < static_cast<LONG>(kept.size())) {
      AppendText(kept.substr(static_cast<size_t>(at - from)), kLightGrey);
    }
  }
  marker_ = static_cast<LONG>(marker.size());
  SetWindowPos(handle_, old, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOACTIVATE);
  DestroyWindow(old);
  if (focused) SetFocus(handle_);
}

void ConsolePane::PaintOver(LONG start, LONG stop, COLORREF colour) {
  // The spans are in order and do not overlap: those from start on are cut there, and what
  // they held past stop is put back after the new one.
  std::vector<Span> after;
  while (!spans_.empty() && spans_.back().Start + spans_.back().Length > start) {
    Span last = spans_.back();
    spans_.pop_back();
    LONG end = last.Start + last.Length;
    if (end > stop) {
      LONG from = std::max(last.Start, stop);
      after.push_back({from, end - from, last.Colour});
    }
    if (last.Start < start) {
      spans_.push_back({last.Start, start - last.Start, last.Colour});
      break;
    }
  }
  if (colour != kLightGrey) spans_.push_back({start, stop - start, colour});
  for (auto span = after.rbegin(); span != after.rend(); ++span) spans_.push_back(*span);
}

void ConsolePane::ColourLastLine(COLORREF colour) {
  // The lines by the lengths kept, from the end: the unfinished one, then the whole ones.
  LONG stop = end_;
  LONG start = end_ - open_line_;
  auto blank = [](const std::wstring& text) {
    return text.find_first_not_of(L" \t\r") == std::wstring::npos;
  };
  auto line = lines_.rbegin();
  while (blank(Range(start, stop))) {
    if (line == lines_.rend()) return;
    stop = start - 1;  // without its line end
    start -= *line++;
  }
  CHARRANGE kept{};
  SendMessageW(handle_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  {
    NoRedraw quiet(handle_);
    Select(handle_, start, stop);
    SetColour(handle_, colour);
    SendMessageW(handle_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  }
  PaintOver(start, stop, colour);
}

void ConsolePane::ScrollToTop() {
  POINT top{0, 0};
  SendMessageW(handle_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&top));
}

void ConsolePane::ScrollToEnd() {
  Select(handle_, -1, -1);
  SendMessageW(handle_, WM_VSCROLL, SB_BOTTOM, 0);
  // The end at the foot cuts the top line when the pane is no whole number of lines high: the
  // top line is shown whole instead, at the cost of a part of the empty line after the last
  // line end (an unfinished last line is never cut).
  if (open_line_ != 0) return;
  auto first = static_cast<LONG>(SendMessageW(handle_, EM_GETFIRSTVISIBLELINE, 0, 0));
  POINTL top{};
  SendMessageW(handle_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&top),
               SendMessageW(handle_, EM_LINEINDEX, first, 0));
  RECT area;
  SendMessageW(handle_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  LONG cut = area.top - top.y;
  if (cut <= 0) return;
  POINT at{};
  SendMessageW(handle_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
  at.y -= cut;
  SendMessageW(handle_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
}

std::wstring ConsolePane::Range(LONG from, LONG to) const {
  if (to <= from) return {};
  std::wstring text(static_cast<size_t>(to - from) + 1, L'\0');
  TEXTRANGEW range{{from, to}, text.data()};
  auto got = static_cast<size_t>(
      SendMessageW(handle_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
  text.resize(std::min(got, text.size()));
  return text;
}

void ConsolePane::DoubleClicked(LPARAM where) {
  if (!OnDoubleClick) return;
  POINTL point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  auto at =
      static_cast<LONG>(SendMessageW(handle_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point)));
  if (at < marker_) return;
  // The line by the lengths kept: the control's own lines are wrapped ones.
  LONG start = marker_;
  for (LONG length : lines_) {
    if (at < start + length) {
      std::wstring line = Range(start, start + length - 1);  // without its line end
      std::string column = Narrow(line.substr(0, static_cast<size_t>(at - start)));
      OnDoubleClick(Narrow(line), column.size());
      return;
    }
    start += length;
  }
  std::wstring line = Range(start, start + open_line_);
  std::string column = Narrow(line.substr(0, std::min<size_t>(line.size(), at - start)));
  OnDoubleClick(Narrow(line), column.size());
}

void ConsolePane::ContextMenu(LPARAM where) {
  POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (point.x == -1 && point.y == -1) {  // from the keyboard: at the pane's corner
    point = {0, 0};
    ClientToScreen(handle_, &point);
  }
  CHARRANGE selection{};
  SendMessageW(handle_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (selection.cpMax > selection.cpMin ? 0 : MF_GRAYED), kIdCopy,
              Widen(msg::kWinMenuCopy).c_str());
  AppendMenuW(menu, MF_STRING, kIdSelectAll, Widen(msg::kWinMenuSelectAll).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (CanSaveLog && CanSaveLog() ? 0 : MF_GRAYED), kIdSaveLog,
              Widen(msg::kMenuSaveLog).c_str());
  UINT chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, handle_, nullptr);
  DestroyMenu(menu);
  if (chosen == kIdCopy) {
    SendMessageW(handle_, WM_COPY, 0, 0);
  } else if (chosen == kIdSelectAll) {
    Select(handle_, 0, -1);
  } else if (chosen == kIdSaveLog && OnSaveLog) {
    OnSaveLog();
  }
}

LRESULT CALLBACK ConsolePane::Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR self) {
  auto* pane = reinterpret_cast<ConsolePane*>(self);
  switch (message) {
    case WM_KEYDOWN:
      if (!ModifierOnly(wparam) && pane->OnKey && pane->OnKey()) {
        pane->swallow_char_ = true;  // the character of the key is no input either
        return 0;
      }
      pane->swallow_char_ = false;
      break;
    case WM_CHAR:
      if (pane->swallow_char_) {
        pane->swallow_char_ = false;
        return 0;
      }
      break;
    case WM_SETFOCUS: {
      // Read-only: no caret of its own beside the input line's.
      LRESULT result = DefSubclassProc(window, message, wparam, lparam);
      DestroyCaret();
      return result;
    }
    case WM_LBUTTONDBLCLK: {
      LRESULT result = DefSubclassProc(window, message, wparam, lparam);
      pane->DoubleClicked(lparam);
      return result;
    }
    case WM_CONTEXTMENU:
      pane->ContextMenu(lparam);
      return 0;
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace varnoke::gui
