// The console's keyboard and Ctrl-C / Ctrl-Break on Windows.
#include <io.h>
#include <windows.h>

#include <atomic>

#include "platform/terminal.h"

namespace varnoke {
namespace {

std::atomic<bool> stop_signalled{false};
// Set with the flag, so a wait for a key ends at once.
HANDLE stop_event = nullptr;

HANDLE StreamHandle(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Keys that only change the next key (shift, the locks): no key press of their own.
bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The second one ends the program the system's way.
  if (stop_signalled.exchange(true)) return FALSE;
  if (stop_event != nullptr) SetEvent(stop_event);
  return TRUE;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  // _isatty is true for NUL too: only a console has a console mode.
  DWORD mode;
  return GetConsoleMode(StreamHandle(stream), &mode) != 0;
}

void WaitForKeyNoEcho(std::FILE* stream) {
  HANDLE console = StreamHandle(stream);
  for (;;) {
    if (StopSignalled()) return;
    HANDLE waits[2] = {console, stop_event};
    DWORD count = stop_event != nullptr ? 2 : 1;
    DWORD woke = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) return;  // a stop request, or a console that can't be waited on
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(console, &record, 1, &got)) return;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

void InstallStopHandler() {
  if (stop_event == nullptr) stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool StopSignalled() {
  return stop_signalled.load();
}

}  // namespace varnoke
