#include "gui/win32/console_pane.h"

// These need windows.h first.
#include <commctrl.h>
#include <richedit.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace varnoke::gui {
namespace {

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// Diagnostics (help for people, not the system's messages) stand out in yellow.
constexpr COLORREF kDiagnosticColour = RGB(255, 215, 95);
// The pane holds up to this many characters; beyond, the oldest quarter drops off the top.
constexpr LONG kPaneCharacterLimit = 8 << 20;

bool ModifierOnly(WPARAM key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN ||
         key == VK_RWIN || key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL ||
         key == VK_LSHIFT || key == VK_RSHIFT || key == VK_LCONTROL || key == VK_RCONTROL ||
         key == VK_LMENU || key == VK_RMENU;
}

// The text with the control's line ends: every line feed preceded by a carriage return (one
// that comes with its own, as from cmd, is not doubled).
std::wstring PaneText(const std::string& text) {
  std::wstring wide = Widen(text);
  std::wstring out;
  out.reserve(wide.size() + wide.size() / 16);
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
    if (wide[i] == L'\n') out.push_back(L'\r');
    out.push_back(wide[i]);
  }
  return out;
}

void SetColour(HWND pane, COLORREF colour, WPARAM which) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = colour;
  SendMessageW(pane, EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format));
}

}  // namespace

bool ConsolePane::Create(HWND parent, HINSTANCE instance) {
  if (LoadLibraryW(L"riched20.dll") == nullptr) return false;
  handle_ = CreateWindowExW(0, RICHEDIT_CLASSW, L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                ES_AUTOVSCROLL | ES_NOHIDESEL,
                            0, 0, 0, 0, parent, nullptr, instance, nullptr);
  if (handle_ == nullptr) return false;
  SendMessageW(handle_, EM_EXLIMITTEXT, 0, kPaneCharacterLimit * 2);
  SendMessageW(handle_, EM_SETBKGNDCOLOR, 0, kBackground);
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_CHARSET;
  format.crTextColor = kLightGrey;
  format.yHeight = 200;  // 10 points
  format.bCharSet = DEFAULT_CHARSET;
  format.bPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcscpy_s(format.szFaceName, L"Courier New");
  SendMessageW(handle_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  SetWindowSubclass(handle_, Subclass, 1, reinterpret_cast<DWORD_PTR>(this));
  return true;
}

void ConsolePane::Append(const TextRun& run) {
  std::wstring text = PaneText(run.Text);
  if (text.empty()) return;
  LONG length = GetWindowTextLengthW(handle_);
  if (length > kPaneCharacterLimit) {
    CHARRANGE oldest{0, length / 4};
    SendMessageW(handle_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&oldest));
    SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  }
  CHARRANGE end{-1, -1};
  SendMessageW(handle_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  SetColour(handle_, run.Kind == TextKind::Diagnostic ? kDiagnosticColour : kLightGrey,
            SCF_SELECTION);
  SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(handle_, WM_VSCROLL, SB_BOTTOM, 0);
}

LRESULT CALLBACK ConsolePane::Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR self) {
  auto* pane = reinterpret_cast<ConsolePane*>(self);
  if (message == WM_KEYDOWN && !ModifierOnly(wparam) && pane->OnKey && pane->OnKey()) {
    pane->swallow_char_ = true;  // the character of the key is no input either
    return 0;
  }
  if (message == WM_CHAR && pane->swallow_char_) {
    pane->swallow_char_ = false;
    return 0;
  }
  if (message == WM_KEYDOWN) pane->swallow_char_ = false;
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace varnoke::gui
