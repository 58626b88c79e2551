// VarnokeG.exe: the window with the usage text; a batch file named on the command line runs at
// start.
#include <windows.h>
// These need windows.h first.
#include <objbase.h>
#include <shellapi.h>

#include "gui/win32/main_window.h"
#include "platform/native_platform.h"
#include "platform/win32/wide_text.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The shell's dialogs need COM on the window thread.
  [[maybe_unused]] HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  varnoke::NativePlatform platform;
  varnoke::gui::MainWindow window;
  if (!window.Create(instance, platform)) return 0;
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr) {
    if (count > 1) window.session().StartBatch(varnoke::Narrow(arguments[1]));
    LocalFree(arguments);
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.TranslateKeys(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
