// Drives VarnokeG.exe from another process, as a user would: starts it through Varnoke.exe
// (no argument), finds its window by class, reads the pane's text with WM_GETTEXT and the
// status bar's in the window's own memory, chooses menu commands, opens the menus by their
// letters, presses keys, types into the input line, answers the dialogs (types the file name,
// presses OK or Cancel) and checks the files the batches write against the console program's.
//   gui_driver VarnokeG.exe-folder examples-folder work-folder
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int failures = 0;
const auto kStart = std::chrono::steady_clock::now();

// Says which step begins, and when (the log shows where the time goes).
void Step(const char* what) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  kStart);
  std::printf("[%6lld ms] %s\n", static_cast<long long>(ms.count()), what);
  std::fflush(stdout);
}

void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
  ++failures;
}

// Looks again every 10 ms until done() holds or 30 s have passed.
bool WaitFor(const std::function<bool()>& done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> full(32768);
  DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  return std::wstring(full.data(), length);
}

std::string Narrow(const std::wstring& text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

// A window's text read by WM_GETTEXT, line ends as line feeds.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return "<no answer>";
  }
  std::vector<wchar_t> text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &got);
  std::string narrow = Narrow(std::wstring(text.data(), got));
  std::string out;
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (narrow[i] == '\r') {
      if (i + 1 < narrow.size() && narrow[i + 1] == '\n') continue;
      out.push_back('\n');  // a paragraph end of the rich-edit control
      continue;
    }
    out.push_back(narrow[i]);
  }
  return out;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program and waits for it; its exit code, or -1.
int Run(const std::wstring& command_line, const fs::path& folder) {
  std::wstring line = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.wstring().c_str(), &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The process whose dialogs are looked for: other programs under the same Wine (tests that run
// beside this one) share the desktop and may show dialogs of the same title.
DWORD dialog_owner = 0;

HWND FindDialog(const std::wstring& title) {
  struct Search {
    const std::wstring* title;
    HWND found;
  } search{&title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(context);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != dialog_owner) return TRUE;
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) != L"#32770") return TRUE;
        std::vector<wchar_t> text(256, L'\0');
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
        if (std::wstring(text.data()) != *wanted->title) return TRUE;
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for a dialog of that title that is not `previous` (a dialog shown again is new).
HWND AwaitDialog(const std::wstring& title, HWND previous = nullptr) {
  HWND found = nullptr;
  WaitFor([&] {
    found = FindDialog(title);
    return found != nullptr && found != previous && IsWindowVisible(found);
  });
  if (found == nullptr) Fail("no dialog \"" + Narrow(title) + "\"");
  return found;
}

void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
    Fail("the dialog did not close");
  }
}

// Types the name into the open dialog's file name field and presses its OK button.
void ChooseName(HWND dialog, const std::wstring& name) {
  // The file name field: a combo box in the Explorer-style dialog, an edit in the older one.
  HWND field = GetDlgItem(dialog, 1148);
  if (field == nullptr) field = GetDlgItem(dialog, 1152);
  if (field == nullptr) {
    Fail("the open dialog has no file name field");
    return;
  }
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  Press(dialog, IDOK);
}

// A visible menu of the window's process is open.
bool MenuOpen() {
  struct Search {
    bool found;
  } search{false};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (process == dialog_owner && std::wstring(name) == L"#32768" && IsWindowVisible(window)) {
          reinterpret_cast<Search*>(context)->found = true;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A part of a status bar of another process: its text is written into that process's memory.
std::string StatusText(HWND bar, int part) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(bar, &process_id);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
  if (process == nullptr) return "<no process>";
  constexpr size_t kRoom = 4096;
  void* remote = VirtualAllocEx(process, nullptr, kRoom * sizeof(wchar_t), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  std::string text = "<no answer>";
  DWORD_PTR length = 0;
  if (remote != nullptr &&
      SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, part, 0, SMTO_ABORTIFHUNG, 5000, &length) &&
      LOWORD(length) < kRoom &&
      SendMessageTimeoutW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(remote),
                          SMTO_ABORTIFHUNG, 5000, &length)) {
    std::vector<wchar_t> local(kRoom, L'\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, remote, local.data(), (LOWORD(length) + 1) * sizeof(wchar_t), &got);
    text = Narrow(std::wstring(local.data(), LOWORD(length)));
  }
  if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return text;
}

// Sends a message whose lparam points at a value, the value copied into the window's process
// and back (a pointer of this process means nothing there). False when it can't be done.
template <typename Value>
bool SendWithValue(HWND window, UINT message, WPARAM wparam, Value& value) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
  if (process == nullptr) return false;
  void* remote =
      VirtualAllocEx(process, nullptr, sizeof value, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE_T moved = 0;
  DWORD_PTR ignored = 0;
  bool done = remote != nullptr &&
              WriteProcessMemory(process, remote, &value, sizeof value, &moved) &&
              SendMessageTimeoutW(window, message, wparam, reinterpret_cast<LPARAM>(remote),
                                  SMTO_ABORTIFHUNG, 5000, &ignored) &&
              ReadProcessMemory(process, remote, &value, sizeof value, &moved);
  if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return done;
}

// The colour of the pane's last line of text (the run's end, above the empty line after the last
// line end), as the control holds it. CLR_INVALID when it can't be read or the text has the
// control's automatic colour.
COLORREF LastLineColour(HWND pane) {
  DWORD_PTR lines = 0, start = 0, ignored = 0;
  if (!SendMessageTimeoutW(pane, EM_GETLINECOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &lines) ||
      lines < 2 ||
      !SendMessageTimeoutW(pane, EM_LINEINDEX, lines - 2, 0, SMTO_ABORTIFHUNG, 5000, &start)) {
    return CLR_INVALID;
  }
  SendMessageTimeoutW(pane, EM_SETSEL, start, start + 1, SMTO_ABORTIFHUNG, 5000, &ignored);
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  if (!SendWithValue(pane, EM_GETCHARFORMAT, SCF_SELECTION, format) ||
      (format.dwEffects & CFE_AUTOCOLOR)) {
    return CLR_INVALID;
  }
  return format.crTextColor;
}

std::string ColourText(COLORREF colour) {
  if (colour == CLR_INVALID) return "none";
  return std::to_string(GetRValue(colour)) + "," + std::to_string(GetGValue(colour)) + "," +
         std::to_string(GetBValue(colour));
}

// The pane's last line has the colour of the run's end.
void ExpectLastLineColour(HWND pane, COLORREF wanted, const char* after) {
  COLORREF colour = LastLineColour(pane);
  if (colour != wanted) {
    Fail(std::string("the last line's colour ") + after + ": " + ColourText(colour) + ", not " +
         ColourText(wanted));
  }
}

constexpr COLORREF kFinishedColour = RGB(95, 215, 95);
constexpr COLORREF kFailedColour = RGB(255, 95, 95);

// Writes a batch file (and any helper files) into the folder.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Where the pixels of the window's client area that have the colour are (the frame the
// placement window draws around the box its search found shows only where the box is in
// view); an empty rectangle when none has it.
RECT ColourBounds(HWND window, COLORREF colour) {
  RECT found{0, 0, 0, 0};
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return found;
  int width = client.right;
  int height = client.bottom;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  bool got = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                       DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  // A 32-bit pixel is 0x00RRGGBB; a COLORREF is 0x00BBGGRR.
  DWORD wanted = (static_cast<DWORD>(GetRValue(colour)) << 16) |
                 (static_cast<DWORD>(GetGValue(colour)) << 8) | GetBValue(colour);
  if (!got) return found;
  bool any = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] &
           0xFFFFFF) != wanted) {
        continue;
      }
      if (!any) found = {x, y, x + 1, y + 1};
      any = true;
      found.left = std::min<LONG>(found.left, x);
      found.top = std::min<LONG>(found.top, y);
      found.right = std::max<LONG>(found.right, x + 1);
      found.bottom = std::max<LONG>(found.bottom, y + 1);
    }
  }
  return found;
}

bool ShowsColour(HWND window, COLORREF colour) {
  RECT bounds = ColourBounds(window, colour);
  return bounds.right > bounds.left;
}

std::string window_found_text(HWND window) {
  return window == nullptr ? "no window of class NEW WINDOW CLASS"
                           : "the window of class NEW WINDOW CLASS has no pane";
}

class Gui {
 public:
  HWND window = nullptr;
  HWND pane = nullptr;

  // Waits for the main window and its pane (the pane is made just after the window).
  bool Find() {
    return WaitFor([&] {
      window = FindWindowW(L"NEW WINDOW CLASS", nullptr);
      pane = window == nullptr ? nullptr : FindWindowExW(window, nullptr, L"RichEdit20W", nullptr);
      return pane != nullptr;
    });
  }
  // The pane is made again when its oldest lines are taken off: found anew each time.
  HWND PaneNow() const { return FindWindowExW(window, nullptr, L"RichEdit20W", nullptr); }
  std::string Pane() const { return TextOf(PaneNow()); }
  HWND Control(unsigned id) const { return GetDlgItem(window, static_cast<int>(id)); }
  std::string Status() const { return StatusText(Control(1103), 0); }
  // Waits for the status line to say text; false (the failure told) when it does not.
  bool AwaitStatus(const std::function<bool(const std::string&)>& good, const char* what) const {
    if (WaitFor([&] { return good(Status()); })) return true;
    Fail(std::string("status line ") + what + ": " + Status());
    return false;
  }
  // Waits until the batch that printed tag first has ended: the pane is trimmed at the top,
  // so ended runs are not counted there.
  bool AwaitEndAfter(const std::string& tag) const {
    return WaitFor([&] {
      std::string text = Pane();
      size_t at = text.rfind(tag + "\n");
      return at != std::string::npos && text.find("\nEnd Batch!\n", at) != std::string::npos;
    });
  }
  bool PaneHas(const std::string& text) const { return Pane().find(text) != std::string::npos; }
  void Menu(unsigned id) const { PostMessageW(window, WM_COMMAND, id, 0); }
  // File > Run Batch, the batch file's path typed into the dialog.
  void RunBatch(const fs::path& batch) const {
    Menu(1001);
    HWND dialog = AwaitDialog(L"Please select the batch file.");
    if (dialog != nullptr) ChooseName(dialog, batch.wstring());
  }
  // Waits until the pane shows that many ended runs.
  bool AwaitEnd(size_t runs) const {
    return WaitFor([&] {
      std::string text = Pane();
      size_t count = 0;
      for (size_t at = 0; (at = text.find("\nEnd Batch!\n", at)) != std::string::npos; ++at)
        ++count;
      return count >= runs;
    });
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Run by the window as the editor of its error list: writes its arguments, one a line.
  if (argc >= 3 && std::wstring(argv[1]) == L"--record") {
    std::ofstream out(fs::path(argv[2]), std::ios::binary);
    for (int i = 3; i < argc; ++i) out << Narrow(argv[i]) << "\n";
    return 0;
  }
  // Run by a batch: reads its input to its end, then says how much there was (the word is a
  // plain one, which the batch passes as it stands).
  if (argc >= 2 && std::wstring(argv[1]) == L"drain") {
    char block[4096];
    DWORD got = 0;
    size_t total = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), block, sizeof block, &got, nullptr) &&
           got > 0) {
      total += got;
    }
    std::printf("drained %zu bytes\n", total);
    return 0;
  }
  if (argc < 4) {
    std::printf("usage: gui_driver PROGRAM-FOLDER EXAMPLES WORK\n");
    return 2;
  }
  fs::path programs = FullPath(argv[1]);
  fs::path examples = FullPath(argv[2]);
  fs::path work = FullPath(argv[3]);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  fs::create_directories(work);
  fs::copy(examples, work / "console", fs::copy_options::recursive);
  fs::copy(examples, work / "gui", fs::copy_options::recursive);
  fs::path gui_folder = work / "gui";

  std::wstring varnoke = L"\"" + (programs / "Varnoke.exe").wstring() + L"\"";
  if (Run(varnoke + L" split.txt", work / "console") != 0) Fail("Varnoke.exe split.txt failed");

  // The error list opens a script in the editor of the settings: this program, which writes
  // down what it was given. The settings the window had before are put back at the end.
  std::vector<wchar_t> own(32768, L'\0');
  fs::path driver(std::wstring(own.data(), GetModuleFileNameW(nullptr, own.data(), 32768)));
  fs::path opened = work / "opened.txt";
  std::vector<wchar_t> roaming(32768, L'\0');
  roaming.resize(GetEnvironmentVariableW(L"APPDATA", roaming.data(), 32768));
  fs::path settings = fs::path(std::wstring(roaming.begin(), roaming.end())) / "Varnoke";
  fs::create_directories(settings, ignored);
  settings /= "VarnokeG.ini";
  bool had_settings = fs::exists(settings);
  std::string old_settings = had_settings ? FileBytes(settings) : "";
  Write(settings, "editor=\"" + Narrow(driver.wstring()) + "\" --record \"" +
                      Narrow(opened.wstring()) + "\" {file} {line}\n");
  fs::copy_file(driver, gui_folder / "reader.exe", fs::copy_options::overwrite_existing);

  Step("1. start");
  // 1. Varnoke.exe without an argument opens the window.
  if (Run(varnoke, gui_folder) != 0) Fail("Varnoke.exe without an argument failed");
  Gui gui;
  if (!gui.Find()) {
    Fail(window_found_text(gui.window));
    return 1;
  }
  DWORD gui_process_id = 0;
  GetWindowThreadProcessId(gui.window, &gui_process_id);
  dialog_owner = gui_process_id;
  HANDLE gui_process = OpenProcess(SYNCHRONIZE, FALSE, gui_process_id);

  std::vector<wchar_t> title(64, L'\0');
  GetWindowTextW(gui.window, title.data(), static_cast<int>(title.size()));
  if (std::wstring(title.data()) != L"Varnoke v11.02.24\n") Fail("title: " + Narrow(title.data()));
  RECT frame;
  GetWindowRect(gui.window, &frame);
  if (frame.right - frame.left != 668) Fail("width " + std::to_string(frame.right - frame.left));
  if (frame.bottom - frame.top != GetSystemMetrics(SM_CYMENU) + 331) {
    Fail("height " + std::to_string(frame.bottom - frame.top));
  }
  if (!WaitFor([&] { return gui.PaneHas("VarnokeG.exe, which is this \"gui\"\n"); })) {
    Fail("no usage text in the pane: " + gui.Pane());
  }
  if (gui.Pane().rfind("General usage:\n\nOne-time:\n", 0) != 0) Fail("usage text: " + gui.Pane());

  Step("2. run batch");
  // 2. Run Batch: Cancel, then OK to the question: the dialog again; the example's split.
  gui.Menu(1001);
  HWND dialog = AwaitDialog(L"Please select the batch file.");
  if (dialog != nullptr) Press(dialog, IDCANCEL);
  HWND question = AwaitDialog(L"User Cancellation");
  if (question != nullptr) {
    std::vector<wchar_t> text(256, L'\0');
    GetDlgItemTextW(question, 0xFFFF, text.data(), static_cast<int>(text.size()));
    if (Narrow(text.data()) !=
        "Abort operation?\nClick OK to continue or Cancel to abort operation.") {
      Fail("question: " + Narrow(text.data()));
    }
    Press(question, IDOK);
  }
  dialog = AwaitDialog(L"Please select the batch file.", dialog);
  Step("2b. choose split.txt");
  if (dialog != nullptr) ChooseName(dialog, (gui_folder / "split.txt").wstring());
  if (!gui.AwaitEnd(1)) Fail("the split did not end: " + gui.Pane());
  gui.AwaitStatus([](const std::string& text) { return text == "Finished"; }, "after the split");
  ExpectLastLineColour(gui.PaneNow(), kFinishedColour, "after the split");
  if (gui.Pane().find(
          "Start Batch!\nSplit done: the pieces are in the folder work\n\nEnd Batch!\n") ==
      std::string::npos) {
    Fail("split output: " + gui.Pane());
  }
  for (const char* name : {"pointers.bin", "texts.bin", "prices.bin", "tiles.bin"}) {
    if (FileBytes(gui_folder / "work" / name) != FileBytes(work / "console" / "work" / name)) {
      Fail(std::string(name) + " differs from the console program's");
    }
  }

  Step("3. cancel cancel");
  // 3. Cancel, then Cancel: nothing is written.
  std::string before = gui.Pane();
  gui.Menu(1001);
  dialog = AwaitDialog(L"Please select the batch file.");
  if (dialog != nullptr) Press(dialog, IDCANCEL);
  question = AwaitDialog(L"User Cancellation");
  if (question != nullptr) Press(question, IDCANCEL);
  // Menus are not shared between processes under Wine: the pane shows that nothing ran.
  if (gui.Pane() != before) {
    Fail("Cancel, Cancel wrote: " + gui.Pane().substr(before.size()));
  }

  Step("4. getfile pause stop");
  // 4. GetFile answered in the open dialog; Pause answered by a key; Stop during a Pause.
  {
    std::ofstream(gui_folder / "pick.txt") << "GetFile 'Which file?'\nCopy #got picked.bin\nPause "
                                              "'Press a key'\nPrint 'after the key'\n";
    gui.RunBatch(gui_folder / "pick.txt");
    Step("4b. GetFile");
    HWND pick = AwaitDialog(L"Which file?");
    if (pick != nullptr) ChooseName(pick, (gui_folder / "game" / "demo.bin").wstring());
    if (!WaitFor([&] { return gui.PaneHas("Press a key\n"); })) Fail("no Pause: " + gui.Pane());
    Step("4c. key");
    PostMessageW(gui.pane, WM_KEYDOWN, VK_SPACE, 0);
    if (!gui.AwaitEnd(2)) Fail("the key did not end the Pause: " + gui.Pane());
    if (!gui.PaneHas("Press a key\nafter the key\n\nEnd Batch!\n"))
      Fail("pause output: " + gui.Pane());
    if (FileBytes(gui_folder / "picked.bin") != FileBytes(gui_folder / "game" / "demo.bin")) {
      Fail("GetFile's copy differs");
    }
    std::ofstream(gui_folder / "stop.txt") << "Pause 'Waiting'\nPrint 'not reached'\n";
    gui.RunBatch(gui_folder / "stop.txt");
    if (!WaitFor([&] { return gui.PaneHas("Waiting\n"); })) Fail("no second Pause");
    gui.Menu(1002);
    if (!gui.AwaitEnd(3)) Fail("Stop did not end the batch: " + gui.Pane());
    if (!gui.PaneHas("Waiting\nBatch stopped by the user\n\nEnd Batch!\n") ||
        gui.PaneHas("not reached")) {
      Fail("stop output: " + gui.Pane());
    }
  }

  Step("4d. inject: the placement window");
  // 4d. An inject run shows its map in the placement window, owned by the main window, and
  // writes Report.svg beside Report.txt.
  {
    gui.RunBatch(gui_folder / "inject.txt");
    if (!gui.AwaitEnd(4)) Fail("the inject run did not end: " + gui.Pane());
    HWND map = nullptr;
    if (!WaitFor([&] {
          map = FindWindowW(L"Varnoke Placement", nullptr);
          return map != nullptr && IsWindowVisible(map);
        })) {
      Fail("no placement window after RunInject");
    } else {
      std::vector<wchar_t> map_title(64, L'\0');
      GetWindowTextW(map, map_title.data(), static_cast<int>(map_title.size()));
      if (std::wstring(map_title.data()) != L"Placement") {
        Fail("placement title: " + Narrow(map_title.data()));
      }
      if (GetWindow(map, GW_OWNER) != gui.window) Fail("the placement window has another owner");
      // The search field is above the map, the line of the box found or clicked under it.
      HWND search = FindWindowExW(map, nullptr, L"Edit", nullptr);
      HWND line = FindWindowExW(map, nullptr, L"Static", nullptr);
      int top = 0;
      if (search != nullptr) {
        RECT field;
        GetWindowRect(search, &field);
        POINT under{field.left, field.bottom};
        ScreenToClient(map, &under);
        top = under.y;
      }
      // The image's bar is painted in its grey at the left of the first row (under the lines'
      // labels, before the axis's first break).
      HDC dc = GetDC(map);
      if (!WaitFor([&] { return GetPixel(dc, 80, top + 60) == RGB(0xD8, 0xD8, 0xD8); })) {
        Fail("the image's bar is not painted: " + std::to_string(GetPixel(dc, 80, top + 60)));
      }
      ReleaseDC(map, dc);

      Step("4d2. the placement window's search");
      if (search == nullptr || line == nullptr) {
        Fail("the placement window has no search field and line under the map");
      } else {
        // Zoomed in around the middle (+ as the keyboard gives it): the boxes at either end of
        // the image, the first fixed segment and the appended one, no longer show together.
        for (int i = 0; i < 8; ++i) {
          DWORD_PTR ignored_result = 0;
          SendMessageTimeoutW(map, WM_CHAR, L'+', 0, SMTO_ABORTIFHUNG, 5000, &ignored_result);
        }
        // Typing finds the first box whose name holds the text, whatever its case; Enter the
        // next, from the first again after the last. The frame drawn around the box found
        // shows that it was scrolled into view.
        const wchar_t* const kEnter = nullptr;
        struct Find {
          const wchar_t* typed;  // kEnter: Enter pressed in the field
          const char* line;
          bool framed;
        };
        const Find kFinds[] = {
            {L"er", "Segment 000 - Pointers: Offset $10  Size $8", true},
            {kEnter, "Segment 004 - Over: Offset $C26  Size $17", true},
            {kEnter, "Segment 000 - Pointers: Offset $10  Size $8", true},
            {L"SWORD", "Segment 003 - Sword: Offset $1000  Size $1E", true},
            {L"cRED", "Segment 005 - Credits: Offset $33  Size $2D", true},
            {L"nothing like it", "No segment named like \"nothing like it\"", false},
        };
        for (const Find& find : kFinds) {
          DWORD_PTR ignored_result = 0;
          if (find.typed == kEnter) {
            SendMessageTimeoutW(search, WM_KEYDOWN, VK_RETURN, 0, SMTO_ABORTIFHUNG, 5000,
                                &ignored_result);
          } else {
            SendMessageTimeoutW(search, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(find.typed),
                                SMTO_ABORTIFHUNG, 5000, &ignored_result);
          }
          std::string what = find.typed == kEnter ? "Enter" : Narrow(find.typed);
          if (!WaitFor([&] { return TextOf(line) == find.line; })) {
            Fail("the search for " + what + " shows: " + TextOf(line));
          }
          if (!WaitFor([&] { return ShowsColour(map, RGB(0, 80, 255)) == find.framed; })) {
            Fail("the search for " + what +
                 (find.framed ? " frames no box in view" : " frames a box"));
          }
        }
        // A click inside the frame of the box found chooses that box: the map's clicks know
        // where it is drawn, under the field and scrolled.
        DWORD_PTR ignored_result = 0;
        SendMessageTimeoutW(search, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"cave"),
                            SMTO_ABORTIFHUNG, 5000, &ignored_result);
        RECT framed_at{0, 0, 0, 0};
        if (!WaitFor([&] {
              framed_at = ColourBounds(map, RGB(0, 80, 255));
              return framed_at.right > framed_at.left;
            })) {
          Fail("the search for cave frames no box in view");
        } else {
          LPARAM at = MAKELPARAM((framed_at.left + framed_at.right) / 2,
                                 (framed_at.top + framed_at.bottom) / 2);
          PostMessageW(map, WM_LBUTTONDOWN, MK_LBUTTON, at);
          PostMessageW(map, WM_LBUTTONUP, 0, at);
          const std::string chosen = "Segment 002 - Cave: Offset $C00  Size $26 (copied $C00)";
          if (!WaitFor([&] { return TextOf(line) == chosen; })) {
            Fail("a click in the frame shows: " + TextOf(line));
          }
        }
      }
    }
    std::ifstream svg_file(gui_folder / "Report.svg", std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(svg_file)), std::istreambuf_iterator<char>());
    if (svg.find("<title>Segment 003 - Sword: Offset $1000  Size $1E</title>") ==
        std::string::npos) {
      Fail("Report.svg lacks the appended segment");
    }
  }

  Step("4e. the menus and their keys");
  // 4e. Each menu opens by its letter (Alt+F, Alt+P, Alt+H); Esc closes it again.
  for (wchar_t letter : {L'f', L'p', L'h'}) {
    PostMessageW(gui.window, WM_SYSCOMMAND, SC_KEYMENU, letter);
    if (!WaitFor(MenuOpen)) Fail(std::string("no menu opens by Alt+") + static_cast<char>(letter));
    PostMessageW(gui.window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(gui.window, WM_KEYDOWN, VK_ESCAPE, 0);
    if (!WaitFor([] { return !MenuOpen(); })) Fail("Esc did not close the menu");
  }

  Step("4f. a failed batch: the status line and the error list");
  {
    Write(gui_folder / "fail.txt", "Print 'tag-fail'\nCopy missing.bin copied.bin\n");
    gui.RunBatch(gui_folder / "fail.txt");
    if (!gui.AwaitEndAfter("tag-fail")) Fail("the failing batch did not end: " + gui.Pane());
    gui.AwaitStatus(
        [](const std::string& text) {
          // The place is the batch file as chosen in the dialog: its full path.
          return text.rfind("Stopped at ", 0) == 0 &&
                 text.find("fail.txt:2 - Can't find file: missing.bin (exit status 1)") !=
                     std::string::npos;
        },
        "after the failure");
    ExpectLastLineColour(gui.PaneNow(), kFailedColour, "after the failure");
    HWND list = gui.Control(1102);
    DWORD_PTR rows = 0;
    SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &rows);
    if (!IsWindowVisible(list) || rows != 1) {
      Fail("the error list after the failure: " + std::to_string(rows) + " rows");
    }
    // A double-click on the row opens the script at its line in the editor.
    RECT row{};
    row.left = LVIR_BOUNDS;
    if (!SendWithValue(list, LVM_GETITEMRECT, 0, row)) {
      Fail("the error list's row has no place");
    } else {
      PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON,
                   MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
      std::string expected = Narrow((gui_folder / "fail.txt").wstring()) + "\n2\n";
      if (!WaitFor([&] { return FileBytes(opened) == expected; })) {
        Fail("the double-click gave the editor: " + FileBytes(opened) + ", not " + expected);
      }
    }
  }

  Step("4g. a flood of output");
  // 4g. A program printing 100000 lines: the window answers a menu command meanwhile, and the
  // pane keeps its bounded number of lines under the marker line.
  {
    Write(gui_folder / "flood.cmd", "@for /L %%i in (1,1,100000) do @echo %%i\r\n");
    Write(gui_folder / "flood.txt", "Print 'tag-flood'\nExtern #batch\\flood.cmd\n");
    gui.RunBatch(gui_folder / "flood.txt");
    if (!WaitFor([&] { return gui.PaneHas("tag-flood\n"); })) Fail("the flood did not start");
    auto flood_start = std::chrono::steady_clock::now();
    long long slowest = 0;
    int answered = 0;
    for (;;) {
      // Run Batch while a batch runs does nothing, but must be answered; once the flood has
      // ended, it opens its dialog.
      auto sent = std::chrono::steady_clock::now();
      DWORD_PTR ignored_result = 0;
      bool answer = SendMessageTimeoutW(gui.window, WM_COMMAND, 1001, 0, SMTO_NORMAL, 5000,
                                        &ignored_result) != 0;
      long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - sent)
                           .count();
      if (HWND ended = FindDialog(L"Please select the batch file."); ended != nullptr) {
        Press(ended, IDCANCEL);
        if (HWND again = AwaitDialog(L"User Cancellation"); again != nullptr) {
          Press(again, IDCANCEL);
        }
        break;
      }
      if (!answer) {
        Fail("the window did not answer a menu command within 5 s during the flood");
        break;
      }
      slowest = std::max(slowest, took);
      ++answered;
      if (std::chrono::steady_clock::now() - flood_start > std::chrono::seconds(240)) {
        Fail("the flood did not end within 240 s");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    long long whole = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - flood_start)
                          .count();
    std::printf("flood: %lld ms in all, %d menu commands answered, the slowest in %lld ms\n", whole,
                answered, slowest);
    // The batch's first lines are trimmed off by now: its end is the flood's last line.
    if (!WaitFor([&] { return gui.PaneHas("\n100000\n\nEnd Batch!\n"); })) {
      Fail("the flood's end is not shown");
    }
    std::string text = gui.Pane();
    if (text.rfind("[", 0) != 0 ||
        text.find(" earlier lines are not shown here: File > Save Log writes the whole run]\n") ==
            std::string::npos) {
      Fail("no marker line at the top after the flood: " + text.substr(0, 200));
    }
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lines > 100001) Fail("the pane holds " + std::to_string(lines) + " lines");
  }

  Step("4h. the input line answers a program that asks");
  {
    Write(gui_folder / "ask.cmd", "@set /p a=Overwrite? \r\n@echo answer=[%a%]\r\n");
    Write(gui_folder / "ask.txt", "Print 'tag-ask'\nExtern #batch\\ask.cmd\n");
    HWND input = gui.Control(1101);
    if (IsWindowEnabled(input)) Fail("the input line is open with no program running");
    gui.RunBatch(gui_folder / "ask.txt");
    if (!WaitFor([&] { return gui.PaneHas("Overwrite?"); })) Fail("no question: " + gui.Pane());
    if (!WaitFor([&] { return IsWindowEnabled(input) != FALSE; })) {
      Fail("the input line is not open while the program runs");
    }
    SendMessageW(input, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"yes"));
    PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0);
    if (!gui.AwaitEndAfter("tag-ask")) Fail("the asking program did not end: " + gui.Pane());
    if (!gui.PaneHas("answer=[yes]")) Fail("the program did not get the line: " + gui.Pane());
    if (!WaitFor([&] { return IsWindowEnabled(input) == FALSE; })) {
      Fail("the input line stays open after the program");
    }
  }

  Step("4h2. Ctrl+D ends the input of a program that reads to its end");
  {
    Write(gui_folder / "drain.txt", "Print 'tag-drain'\nExtern #batch\\reader.exe drain\n");
    HWND input = gui.Control(1101);
    gui.RunBatch(gui_folder / "drain.txt");
    if (!WaitFor([&] { return IsWindowEnabled(input) != FALSE; })) {
      Fail("the input line is not open for the reading program");
    }
    SendMessageW(input, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
    PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0);
    if (!WaitFor([&] { return gui.PaneHas("tag-drain\ntyped\n"); })) {
      Fail("the typed line is not shown: " + gui.Pane());
    }
    // The keys as the keyboard gives them, to the window in front (the input line has the
    // focus): Ctrl+D is the window's key, which needs Ctrl held.
    SetForegroundWindow(gui.window);
    WaitFor([&] { return GetForegroundWindow() == gui.window; });
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_CONTROL, 'D', 'D', VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = codes[i];
      keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    if (SendInput(4, keys, sizeof(INPUT)) != 4) Fail("the keys were not sent");
    if (!gui.AwaitEndAfter("tag-drain")) {
      Fail("Ctrl+D did not end the program's input: " + gui.Pane());
      gui.Menu(1002);  // Stop, so that the steps after still run
      gui.AwaitEndAfter("tag-drain");
    } else {
      std::string text = gui.Pane();
      std::string run = text.substr(text.rfind("tag-drain\n"));
      if (run.find("\ndrained ") == std::string::npos ||
          run.find("drained 0 bytes") != std::string::npos) {
        Fail("the program did not read the typed line: " + run);
      }
      gui.AwaitStatus([](const std::string& status) { return status == "Finished"; },
                      "after Ctrl+D");
    }
  }

  Step("4i. Esc stops a long program");
  {
    Write(gui_folder / "long.cmd", "@for /L %%i in (1,1,100000000) do @rem\r\n");
    Write(gui_folder / "long.txt",
          "Print 'tag-stop'\nExtern #batch\\long.cmd\nPrint 'not reached'\n");
    HWND input = gui.Control(1101);
    gui.RunBatch(gui_folder / "long.txt");
    if (!WaitFor([&] { return IsWindowEnabled(input) != FALSE; }))
      Fail("the program did not start");
    auto pressed = std::chrono::steady_clock::now();
    PostMessageW(gui.PaneNow(), WM_KEYDOWN, VK_ESCAPE, 0);
    if (!gui.AwaitEndAfter("tag-stop")) Fail("Esc did not stop the program: " + gui.Pane());
    std::printf("stop: the run ended %lld ms after Esc\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - pressed)
                                           .count()));
    std::string text = gui.Pane();
    if (text.find("not reached", text.rfind("tag-stop\n")) != std::string::npos) {
      Fail("the batch went on after the stop: " + text.substr(text.rfind("tag-stop\n")));
    }
    gui.AwaitStatus(
        [](const std::string& status) { return status == "Stopped by the user (exit status 1)"; },
        "after Esc");
    ExpectLastLineColour(gui.PaneNow(), kFailedColour, "after the stop");
  }

  Step("4j. F1: the manual, found from the build tree");
  // 4j. F1 finds docs\Varnoke.html above the program's folder; Wine here has no browser, so its
  // helper fails and the box says the manual was not opened.
  {
    PostMessageW(gui.PaneNow(), WM_KEYDOWN, VK_F1, 0);
    HWND box = AwaitDialog(L"Documentation");
    if (box != nullptr) {
      std::vector<wchar_t> text(1024, L'\0');
      GetDlgItemTextW(box, 0xFFFF, text.data(), static_cast<int>(text.size()));
      std::string said = Narrow(text.data());
      if (said.rfind("The documentation could not be opened:\n", 0) != 0 ||
          said.find("\\docs\\Varnoke.html") == std::string::npos) {
        Fail("the documentation box: " + said);
      }
      Press(box, IDOK);
    }
  }

  Step("5. exit");
  // 5. Exit ends the program.
  gui.Menu(1003);
  if (gui_process == nullptr || WaitForSingleObject(gui_process, 30000) != WAIT_OBJECT_0) {
    Fail("File > Exit did not end VarnokeG.exe");
  }
  if (gui_process != nullptr) CloseHandle(gui_process);
  if (had_settings) {
    Write(settings, old_settings);
  } else {
    fs::remove(settings, ignored);
  }
  if (failures == 0) std::printf("PASS win32 window\n");
  return failures == 0 ? 0 : 1;
}
