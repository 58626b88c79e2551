// Answers a dialog of another program on the same desktop, for the tests of the console
// program's dialogs: waits for a top-level window with the given title, then presses one of
// its buttons (or types a file name into an open-file dialog and presses Open).
//
//   press_dialog.exe TITLE ok|cancel|file=NAME
//
// Exit status 0 when the window came and was answered, 1 when it did not come within 20 s.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The file name box of the common open-file dialog.
constexpr int kFileNameBox = 0x47C;

HWND WaitForWindow(const wchar_t* title) {
  for (int i = 0; i < 400; ++i) {
    HWND window = FindWindowW(nullptr, title);
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(50);
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND window = WaitForWindow(argv[1]);
  if (window == nullptr) return 1;
  Sleep(200);  // let the dialog finish its start-up before it is answered
  std::wstring action = argv[2];
  if (action == L"ok") {
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  } else if (action == L"cancel") {
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  } else if (action.rfind(L"file=", 0) == 0) {
    std::wstring name = action.substr(5);
    HWND box = GetDlgItem(window, kFileNameBox);
    if (box == nullptr) box = FindWindowExW(window, nullptr, L"Edit", nullptr);
    if (box == nullptr) return 1;
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  } else {
    return 2;
  }
  return 0;
}
