// One run of a flood batch, timed from here (bench/gui_flood_win32.sh runs it under Wine, the
// window and the console program in turns):
//   gui_flood_win32_driver file Varnoke.exe BATCH          the console program, output to a file
//   gui_flood_win32_driver pipe Varnoke.exe BATCH          the same through a pipe read to its end
//   gui_flood_win32_driver pipe+console Varnoke.exe BATCH  the same with a hidden console of its
//                                                          own, as a console window gives it
//   gui_flood_win32_driver window VarnokeG.exe WARM FLOOD LAST
// This program, started by Wine from a shell, has no console, nor has what it starts without
// one; under Wine cmd's writes take a shorter way then.
// The window runs WARM first (a short batch, so that what a first run loads is loaded), then
// FLOOD by Run Again (both as the same file, run.txt in the current folder); LAST is the
// flood's last line, looked for in the pane at the end. Prints the run's seconds; for the
// window also the slowest answer to a message sent every 20 ms during the run, and the
// window's resident memory before and after the run, in MB.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kIdRunAgain = 1020;
constexpr unsigned kIdStatusBar = 1103;
constexpr unsigned kIdPane = 1100;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Narrow(const std::wstring& text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

std::string FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::wstring& path, const std::string& text) {
  std::ofstream(path.c_str(), std::ios::binary) << text;
}

std::wstring Quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

// The console program on the batch, its output into `output` (inheritable); its wall time.
double RunConsole(const std::wstring& program, const std::wstring& batch, HANDLE output,
                  HANDLE reader, DWORD flags) {
  std::wstring line = Quoted(program) + L" " + Quoted(batch);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  auto start = Clock::now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  CloseHandle(output);
  if (reader != nullptr) {
    std::vector<char> block(64 << 10);
    DWORD got = 0;
    while (ReadFile(reader, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) &&
           got > 0) {
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  double seconds = SecondsSince(start);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seconds;
}

// A status bar part's text; the bar is another process's, so its text is written there.
std::string StatusText(HWND bar, HANDLE process) {
  constexpr size_t kRoom = 1024;
  void* remote = VirtualAllocEx(process, nullptr, kRoom * sizeof(wchar_t), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (remote == nullptr) return "";
  std::string text;
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) &&
      LOWORD(length) < kRoom &&
      SendMessageTimeoutW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                          5000, &length)) {
    std::vector<wchar_t> local(kRoom, L'\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, remote, local.data(), (LOWORD(length) + 1) * sizeof(wchar_t), &got);
    text = Narrow(std::wstring(local.data(), LOWORD(length)));
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return text;
}

std::string PaneText(HWND pane) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(pane, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 30000, &length))
    return "";
  std::vector<wchar_t> text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 30000, &got);
  std::string narrow = Narrow(std::wstring(text.data(), got));
  narrow.erase(std::remove(narrow.begin(), narrow.end(), '\n'), narrow.end());
  std::replace(narrow.begin(), narrow.end(), '\r', '\n');
  return narrow;
}

// The resident memory in MB of the Linux process that runs the program whose command line
// holds both texts (Wine gives no memory counters of another process): its /proc entry, seen
// through Wine's drive of the root folder. -1 when there is none.
double ResidentOf(const std::wstring& program, const std::wstring& argument) {
  std::string wanted_program = Narrow(program);
  std::string wanted_argument = Narrow(argument);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  double resident = -1;
  do {
    std::wstring name = found.cFileName;
    if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    std::string command = FileText(L"Z:\\proc\\" + name + L"\\cmdline");
    if (command.find(wanted_program) == std::string::npos ||
        command.find(wanted_argument) == std::string::npos) {
      continue;
    }
    std::string status = FileText(L"Z:\\proc\\" + name + L"\\status");
    size_t at = status.find("VmRSS:");
    if (at != std::string::npos) resident = std::atof(status.c_str() + at + 6) / 1024;
    break;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return resident;
}

HWND WindowOf(DWORD process_id) {
  struct Search {
    DWORD process;
    HWND found;
  } search{process_id, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (owner != wanted->process || std::wstring(name) != L"NEW WINDOW CLASS") return TRUE;
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool WaitFor(int seconds, const auto& done) {
  auto give_up = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int RunWindow(const std::wstring& program, const std::wstring& warm, const std::wstring& flood,
              const std::string& last) {
  const std::wstring run = L"run.txt";
  WriteFileText(run, FileText(warm));
  std::vector<wchar_t> full(32768);
  GetFullPathNameW(run.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  std::wstring line = Quoted(program) + L" " + Quoted(full.data());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "the window did not start\n");
    return 1;
  }
  CloseHandle(process.hThread);
  HWND window = nullptr;
  HWND bar = nullptr;
  int failed = 0;
  if (!WaitFor(60, [&] {
        window = WindowOf(process.dwProcessId);
        bar = window == nullptr ? nullptr : GetDlgItem(window, kIdStatusBar);
        return bar != nullptr;
      })) {
    std::fprintf(stderr, "no window\n");
    failed = 1;
  }
  if (!failed && !WaitFor(60, [&] { return StatusText(bar, process.hProcess) == "Finished"; })) {
    std::fprintf(stderr, "the warm run did not finish: %s\n",
                 StatusText(bar, process.hProcess).c_str());
    failed = 1;
  }
  if (!failed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double before = ResidentOf(program, full.data());
    WriteFileText(run, FileText(flood));
    auto start = Clock::now();
    PostMessageW(window, WM_COMMAND, kIdRunAgain, 0);
    bool running = false;
    long long slowest = 0;
    std::string status;
    for (;;) {
      auto sent = Clock::now();
      DWORD_PTR ignored = 0;
      if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored)) {
        std::fprintf(stderr, "the window did not answer within 60 s\n");
        failed = 1;
        break;
      }
      slowest = std::max<long long>(
          slowest,
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
      status = StatusText(bar, process.hProcess);
      bool now_running = status.rfind("Running", 0) == 0;
      if (running && !now_running) break;
      running = running || now_running;
      if (!running && SecondsSince(start) > 30) {
        std::fprintf(stderr, "the flood did not start: %s\n", status.c_str());
        failed = 1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    double seconds = SecondsSince(start);
    double after = ResidentOf(program, full.data());
    std::string pane = PaneText(GetDlgItem(window, kIdPane));
    bool complete = status.rfind("Finished", 0) == 0 &&
                    pane.find("\n" + last + "\n\nEnd Batch!\n") != std::string::npos;
    if (!failed && !complete) {
      std::fprintf(stderr, "the flood's end is not shown (status %s): ...%s\n", status.c_str(),
                   pane.substr(pane.size() > 200 ? pane.size() - 200 : 0).c_str());
      failed = 1;
    }
    if (!failed) {
      std::printf("%.3f %lld %.1f %.1f\n", seconds, slowest, before, after);
    }
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return failed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if ((mode == L"file" || mode == L"pipe" || mode == L"pipe+console") && argc == 4) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = nullptr;
    HANDLE reader = nullptr;
    if (mode == L"file") {
      output = CreateFileW(L"console-out.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else if (CreatePipe(&reader, &output, &inherit, 0)) {
      SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    }
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return 1;
    DWORD flags = mode == L"pipe+console" ? CREATE_NO_WINDOW : 0;
    double seconds = RunConsole(argv[2], argv[3], output, reader, flags);
    if (reader != nullptr) CloseHandle(reader);
    if (seconds < 0) return 1;
    std::printf("%.3f\n", seconds);
    return 0;
  }
  if (mode == L"window" && argc == 6) return RunWindow(argv[2], argv[3], argv[4], Narrow(argv[5]));
  std::fprintf(stderr,
               "usage: gui_flood_win32_driver file|pipe|pipe+console Varnoke.exe BATCH\n"
               "       gui_flood_win32_driver window VarnokeG.exe WARM FLOOD LAST\n");
  return 2;
}
