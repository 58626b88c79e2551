/*
 * Builds the main window and keeps it in step with a Session. Create makes the menus, the controls
 * and then the session; after that, Handle and Command turn menu picks, keys, clicks and dropped
 * files into calls on session_. The Show methods go the other way: they store what they are given
 * in enabled_, offers_, recent_ and the shown flags, and bring the menus and controls up to date
 * from it. Work from other threads comes in through Post, a queue under posted_mutex_, and delayed
 * work through Schedule, whose timers live on the window's thread. Layout and ApplyDpi can be run
 * again whenever the size, the dots per inch or the visible controls change.
 */
#include "gui/win32/main_window.h"

// These need windows.h first.
#include <commctrl.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/messages.h"
#include "gui/documentation.h"
#include "gui/recent_files.h"
#include "gui/win32/menu_ids.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/wide_text.h"

#ifndef WM_DPICHANGED
// Defined here when the Windows headers leave the message out, so that Handle can name it in its
// switch either way.
#define WM_DPICHANGED 0x02E0
#endif

namespace varnoke::gui {
namespace {

constexpr wchar_t kClassName[] = L"NEW WINDOW CLASS";
// At 96 dots per inch: the size the window starts at, and the least it can be made.
constexpr int kWindowWidth = 668;
// Added to the menu's height to get the whole window's: with a menu 20 pixels high the window
// starts 351 high.
constexpr int kTrackHeightBelowMenu = 331;
constexpr int kMinimumWidth = 420;
constexpr int kMinimumHeight = 260;
constexpr int kInputHeight = 24;
constexpr int kButtonWidth = 90;
constexpr int kErrorListHeight = 110;
constexpr int kPlaceColumnWidth = 150;
constexpr int kProgressTextWidth = 230;
constexpr int kProgressBarWidth = 140;
// The progress bar's full range. ShowProgress scales every count to it, so totals beyond the bar's
// own integer range still fit.
constexpr int kProgressSteps = 1000;
// Posted to the window: run what other threads have posted.
constexpr UINT kRunPostedMessage = WM_APP + 1;
// Posted by the thread that watches the program opening the manual: it failed.
constexpr UINT kDocumentationFailedMessage = WM_APP + 2;
// How long the program opening the manual is watched for a failure.
constexpr DWORD kBrowserStartMs = 30000;
// The timer that runs posted tasks after the input that came while they kept coming.
constexpr UINT_PTR kPostedTimer = 1;
// The session's timers take the ids from here on.
constexpr UINT_PTR kFirstScheduledTimer = 16;
// Room for any path the dialogs can give.
constexpr DWORD kPathRoom = 32768;

// The result is mostly a temporary whose c_str() is used within the same call, where it lives to
// the end of the full expression. Keep it in a variable when a structure holds the pointer for
// longer, as the list view code does.
std::wstring W(const std::string& text) {
  return Widen(text);
}

// A menu item's text with its key beside it.
std::wstring WithKey(const char* text, const char* key) {
  return W(std::string(text) + "\t" + key);
}

void Enable(HMENU menu, UINT id, bool enabled) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

std::string ProgramFolder() {
  std::vector<wchar_t> path(kPathRoom, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), kPathRoom);
  // A failed call gives length 0, so full is empty, no separator is found and the folder comes
  // back empty.
  std::wstring full(path.data(), length);
  size_t separator = full.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::string() : Narrow(full.substr(0, separator));
}

// Loaded by name: Windows 7 has neither.
template <class Function>
Function User32Function(const char* name) {
  // user32.dll is already loaded in a program with windows, so its handle is only looked up and
  // there is nothing to release.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Going through a plain function pointer type avoids the compiler's warning about casting
  // between unlike function types. The caller must give the exact signature, calling convention
  // included, and must expect null.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

int DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up once, on the first call. Without the function or without a window the answer falls
  // back to 96, which is the scale the size constants are written for.
  static auto get = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  UINT dpi = get != nullptr && window != nullptr ? get(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : 96;
}

int MenuHeight(int dpi) {
  using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
  static auto get = User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
  // Without the per-dpi function this is the system's own menu height, whatever dpi was asked for.
  return get != nullptr ? get(SM_CYMENU, static_cast<UINT>(dpi)) : GetSystemMetrics(SM_CYMENU);
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// An argument as the programs' start-up code splits a command line: quoted when it holds a
// blank or a quote, the quotes in it and the backslashes before them escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
  // An empty argument must not return here: it goes on to become a pair of quotes, or it would
  // vanish from the command line and shift the ones after it.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. Those before an ordinary character go out as
    // counted; before a quote they are doubled and one more escapes the quote, so one backslash
    // and a quote become three backslashes and a quote.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out.push_back(L'"');
  return out;
}

std::string SeverityWord(Severity level) {
  switch (level) {
    case Severity::Error:
      return msg::kErrorListError;
    case Severity::Warning:
      return msg::kErrorListWarning;
    default:
      return msg::kErrorListNote;
  }
}

}  // namespace

// The font and the accelerator table belong to this object. The menus are not freed here, since
// the bar is attached to the window and is destroyed with it, popups included.
MainWindow::~MainWindow() {
  if (font_ != nullptr) DeleteObject(font_);
  if (keys_ != nullptr) DestroyAcceleratorTable(keys_);
}

bool MainWindow::Create(HINSTANCE instance, Platform& platform) {
  instance_ = instance;
  // Remembered so that Schedule can tell whether it runs on the thread that owns the window and
  // its timers.
  window_thread_ = GetCurrentThreadId();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hIconSm = window_class.hIcon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class background may be a system colour number plus one in place of a brush; the one added
  // keeps colour 0 apart from no brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) {
    MessageBoxW(nullptr, W(msg::kCannotRegisterClass).c_str(), L"", MB_ICONERROR);
    return false;
  }
  // The bar has to exist before the window, which takes it as a creation argument.
  BuildMenus();

  // The title is the version line as the console program prints it, line feed included.
  // Made at the size it starts at: not every system shrinks a new window to its tracking size.
  window_ = CreateWindowExW(0, kClassName, W(msg::kVersionLine).c_str(), WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth,
                            GetSystemMetrics(SM_CYMENU) + kTrackHeightBelowMenu, nullptr, bar_,
                            instance, this);
  if (window_ == nullptr || !CreateControls()) {
    MessageBoxW(nullptr, W(msg::kFatalError).c_str(), L"", MB_ICONERROR);
    return false;
  }
  // Known only once the window exists and is on a monitor. The window was made at its 96 dpi size,
  // so on any other scale it is resized here, before it is shown.
  dpi_ = DpiOf(window_);
  if (dpi_ != 96) {
    SetWindowPos(window_, nullptr, 0, 0, Scaled(kWindowWidth),
                 MenuHeight(dpi_) + Scaled(kTrackHeightBelowMenu),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ApplyDpi();
  // Made after the controls, because it is given this object to show things in. Messages can reach
  // the window earlier than this, which is why Handle and Command check session_ before using it.
  session_ = std::make_unique<Session>(
      *this, platform, [this](Task task) { Post(std::move(task)); },
      [this](int milliseconds, Task task) { Schedule(milliseconds, std::move(task)); });
  pane_.OnKey = [this] { return session_->KeyPressed(); };
  pane_.OnDoubleClick = [this](const std::string& line, size_t column) {
    session_->OpenPathAt(line, column);
  };
  pane_.OnSaveLog = [this] { session_->SaveLogCommand(); };
  pane_.CanSaveLog = [this] { return offers_.SaveLog; };
  DragAcceptFiles(window_, TRUE);
  Layout();
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  ApplyEnablement();

  PWSTR roaming = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    std::wstring folder = std::wstring(roaming) + L"\\Varnoke";
    CreateDirectoryW(folder.c_str(), nullptr);  // there already, mostly
    session_->UseSettings(Narrow(folder + L"\\VarnokeG.ini"));
  }
  // Outside the if because the buffer is the caller's to free whether or not the call succeeded;
  // freeing null does nothing.
  CoTaskMemFree(roaming);

  session_->ShowUsage("Varnoke.exe", "VarnokeG.exe");
  // The usage text is read from its first line.
  pane_.ScrollToTop();
  SetFocus(pane_.handle());
  return true;
}

// Makes the child controls at size 0, leaving their places to Layout and their fonts to ApplyDpi.
// The error list and the progress bar start hidden, and the input line and its button start
// disabled until ShowInputOpen.
bool MainWindow::CreateControls() {
  if (!pane_.Create(window_, instance_, kIdPane)) return false;
  // For a child window the menu argument of CreateWindowExW carries the control's id, hence the
  // cast.
  auto id = [](unsigned value) { return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(value)); };
  input_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED, 0, 0,
                           0, 0, window_, id(kIdInputLine), instance_, nullptr);
  end_input_ = CreateWindowExW(0, L"BUTTON", W(msg::kEndInputButton).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, 0,
                               0, 0, 0, window_, id(kIdEndInput), instance_, nullptr);
  errors_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 0, 0,
                            window_, id(kIdErrorList), instance_, nullptr);
  status_ = CreateWindowExW(0, STATUSCLASSNAMEW, W(msg::kStatusReady).c_str(),
                            WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, window_,
                            id(kIdStatusBar), instance_, nullptr);
  if (input_ == nullptr || end_input_ == nullptr || errors_ == nullptr || status_ == nullptr) {
    return false;
  }
  // A child of the status bar, not of the window, so Layout places it in the bar's own
  // coordinates.
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 0, 0, status_,
                              id(kIdProgress), instance_, nullptr);
  SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressSteps);
  // TRUE keeps the hint visible while the empty line has the focus, which is where ShowInputOpen
  // puts it.
  SendMessageW(input_, EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(W(msg::kInputLineHint).c_str()));
  SetWindowSubclass(input_, InputLine, 1, reinterpret_cast<DWORD_PTR>(this));
  // The first value is the mask and the second the new bits, so the list's other extended styles
  // stay as they are.
  SendMessageW(errors_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  std::wstring place = W(msg::kErrorListPlace);
  std::wstring message = W(msg::kErrorListMessage);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = kPlaceColumnWidth;
  // The column structure wants a writable pointer, so the texts are held in variables that outlast
  // the messages.
  column.pszText = place.data();
  SendMessageW(errors_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  column.cx = kWindowWidth - kPlaceColumnWidth;
  column.pszText = message.data();
  SendMessageW(errors_, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  return true;
}

void MainWindow::ApplyDpi() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // The system's metrics are for the screen's dots per inch, not the window's.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi_, ScreenDpi());
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  for (HWND control : {input_, end_input_, errors_, status_}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  // The old font goes only after every control has been given the new one; a control must not be
  // left drawing with a deleted font.
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
  pane_.SetDpi(dpi_);
  SendMessageW(errors_, LVM_SETCOLUMNWIDTH, 0, Scaled(kPlaceColumnWidth));
  // With this value the last column is stretched over the width that is left, so it has to follow
  // the first column's change.
  SendMessageW(errors_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
}

void MainWindow::BuildMenus() {
  bar_ = CreateMenu();
  file_ = CreatePopupMenu();
  patch_ = CreatePopupMenu();
  help_ = CreatePopupMenu();
  BuildFileMenu();
  AppendMenuW(patch_, MF_STRING, kIdApplyPatch, W(msg::kMenuApplyPatch).c_str());
  AppendMenuW(patch_, MF_STRING, kIdCreatePatch, W(msg::kMenuCreatePatch).c_str());
  AppendMenuW(help_, MF_STRING, kIdDocumentation,
              WithKey(msg::kMenuDocumentation, msg::kWinKeyDocumentation).c_str());
  AppendMenuW(help_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(help_, MF_STRING, kIdAbout, W(msg::kMenuAbout).c_str());
  AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), W(msg::kMenuFile).c_str());
  AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(patch_), W(msg::kMenuPatch).c_str());
  AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(help_), W(msg::kMenuHelp).c_str());
  // These keys arrive as WM_COMMAND with the same ids as the menu items, and Windows sends none
  // for an item that is greyed. End input has no menu item, so Command checks input_open_ for it.
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'O', static_cast<WORD>(kIdRunBatch)},
      {FVIRTKEY, VK_F5, static_cast<WORD>(kIdRunAgain)},
      {FVIRTKEY, VK_ESCAPE, static_cast<WORD>(kIdStop)},
      {FVIRTKEY, VK_F1, static_cast<WORD>(kIdDocumentation)},
      {FCONTROL | FVIRTKEY, 'D', static_cast<WORD>(kIdEndInput)},
  };
  keys_ = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

// Can be called again at any time: it empties the menu and fills it from recent_. New items start
// enabled, so ApplyEnablement must follow, as it does in ShowRecentFiles and Create.
void MainWindow::BuildFileMenu() {
  while (GetMenuItemCount(file_) > 0) DeleteMenu(file_, 0, MF_BYPOSITION);
  AppendMenuW(file_, MF_STRING, kIdRunBatch,
              WithKey(msg::kMenuRunBatch, msg::kWinKeyRunBatch).c_str());
  AppendMenuW(file_, MF_STRING, kIdRunAgain,
              WithKey(msg::kMenuRunAgain, msg::kWinKeyRunAgain).c_str());
  AppendMenuW(file_, MF_STRING, kIdDryRun, W(msg::kMenuDryRun).c_str());
  AppendMenuW(file_, MF_STRING, kIdStop, WithKey(msg::kMenuStop, msg::kWinKeyStop).c_str());
  AppendMenuW(file_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file_, MF_STRING, kIdSaveLog, W(msg::kMenuSaveLog).c_str());
  AppendMenuW(file_, MF_STRING, kIdOpenOutputFolder, W(msg::kMenuOpenOutputFolder).c_str());
  AppendMenuW(file_, MF_STRING, kIdOpenReport, W(msg::kMenuOpenReport).c_str());
  AppendMenuW(file_, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < recent_.size(); ++i) {
    // The id carries the position in recent_, and Command looks that position up in the session's
    // list, so both must be in the same order.
    AppendMenuW(file_, MF_STRING, kIdRecentFirst + static_cast<UINT>(i),
                W(RecentItemText(i, recent_[i])).c_str());
  }
  if (!recent_.empty()) AppendMenuW(file_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file_, MF_STRING, kIdExit, W(msg::kMenuExit).c_str());
}

// Sets every command item from enabled_ and offers_ together, so it can run after either changes.
// Run Again needs both: a batch may be started now, and there is one to run again.
void MainWindow::ApplyEnablement() {
  Enable(file_, kIdRunBatch, enabled_.RunBatch);
  Enable(file_, kIdRunAgain, enabled_.RunBatch && offers_.RunAgain);
  Enable(file_, kIdDryRun, enabled_.RunBatch);
  for (size_t i = 0; i < recent_.size(); ++i) {
    Enable(file_, kIdRecentFirst + static_cast<UINT>(i), enabled_.RunBatch);
  }
  Enable(file_, kIdStop, enabled_.Stop);
  Enable(file_, kIdSaveLog, offers_.SaveLog);
  Enable(file_, kIdOpenOutputFolder, offers_.OpenOutputFolder);
  Enable(file_, kIdOpenReport, offers_.OpenReport);
  Enable(file_, kIdExit, enabled_.Exit);
  Enable(patch_, kIdApplyPatch, enabled_.RunBatch);
  Enable(patch_, kIdCreatePatch, enabled_.RunBatch);
  Enable(help_, kIdDocumentation, enabled_.Documentation);
  Enable(help_, kIdAbout, enabled_.About);
}

void MainWindow::Layout() {
  // WM_SIZE can come while the controls are still being made; Create calls Layout itself once they
  // exist.
  if (window_ == nullptr || status_ == nullptr) return;
  RECT client;
  GetClientRect(window_, &client);
  int width = client.right;
  SendMessageW(status_, WM_SIZE, 0, 0);  // the bar places itself at the foot
  RECT bar;
  GetWindowRect(status_, &bar);
  // The right edge of each part, the last reaching the bar's end. For a client width of 668 at 96
  // dpi the edges are 668 - 370 = 298 and 668 - 140 = 528: result text, progress text, then the
  // progress bar's slot.
  int parts[] = {std::max(0, width - Scaled(kProgressTextWidth + kProgressBarWidth)),
                 std::max(0, width - Scaled(kProgressBarWidth)), -1};
  SendMessageW(status_, SB_SETPARTS, std::size(parts), reinterpret_cast<LPARAM>(parts));
  RECT slot;
  // Asked after the parts are set, since the answer is where part 2 lies now. The bar is inset by
  // 2 pixels on each side.
  SendMessageW(status_, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&slot));
  MoveWindow(progress_, slot.left + 2, slot.top + 2, std::max(0L, slot.right - slot.left - 4),
             std::max(0L, slot.bottom - slot.top - 4), TRUE);
  ShowWindow(progress_, progress_shown_ ? SW_SHOW : SW_HIDE);

  // The rest is stacked upwards from the status bar: the error list if shown, the input row, and
  // the pane in what remains. With bottom at 380, a list of 110 and a row of 24, the row starts at
  // 246 and the pane is 246 high.
  int bottom = client.bottom - (bar.bottom - bar.top);
  int list = errors_shown_ ? Scaled(kErrorListHeight) : 0;
  int input = Scaled(kInputHeight);
  int button = Scaled(kButtonWidth);
  int input_top = std::max(0, bottom - list - input);
  MoveWindow(errors_, 0, bottom - list, width, list, TRUE);
  ShowWindow(errors_, errors_shown_ ? SW_SHOW : SW_HIDE);
  MoveWindow(input_, 0, input_top, std::max(0, width - button), input, TRUE);
  MoveWindow(end_input_, std::max(0, width - button), input_top, button, input, TRUE);
  MoveWindow(pane_.handle(), 0, 0, width, input_top, TRUE);
  SendMessageW(errors_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
}

// May be called from any thread. Tasks run on the window's thread in the order posted;
// post_pending_ means that a message or timer that will run them is already on its way, so no
// second one is sent.
void MainWindow::Post(Task task) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(task));
    first = !post_pending_;
    post_pending_ = true;
  }
  // Only one at a time: a queue full of posted messages would come before every click.
  if (first) PostMessageW(window_, kRunPostedMessage, 0, 0);
}

void MainWindow::RunPosted() {
  std::deque<Task> tasks;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    // Taken out in one swap and run without the lock: a task may call Post itself, and holding the
    // mutex would deadlock it.
    tasks.swap(posted_);
  }
  for (Task& task : tasks) task();
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    // post_pending_ has stayed true while the tasks ran, so a task posted by one of them sent no
    // message of its own. It is either seen here and left to the timer, or, once the flag is
    // cleared, the next Post sends a new message.
    more = !posted_.empty();
    if (!more) post_pending_ = false;
  }
  // What was posted meanwhile waits for the input that came with it: a timer comes after it.
  if (more) SetTimer(window_, kPostedTimer, USER_TIMER_MINIMUM, nullptr);
}

void MainWindow::Schedule(int milliseconds, Task task) {
  if (GetCurrentThreadId() != window_thread_) {
    // A timer belongs to the window's thread.
    Post([this, milliseconds, task = std::move(task)]() mutable {
      Schedule(milliseconds, std::move(task));
    });
    return;
  }
  // Keeps the ids clear of kPostedTimer, which RunScheduled treats differently.
  if (next_timer_ < kFirstScheduledTimer) next_timer_ = kFirstScheduledTimer;
  UINT_PTR id = next_timer_++;
  // Stored before the timer is set. scheduled_ needs no lock, because calls from other threads
  // have been sent on through Post above.
  scheduled_[id] = std::move(task);
  SetTimer(window_, id, static_cast<UINT>(std::max<int>(milliseconds, USER_TIMER_MINIMUM)),
           nullptr);
}

void MainWindow::RunScheduled(UINT_PTR id) {
  // Windows timers repeat until killed; this makes each one fire once.
  KillTimer(window_, id);
  if (id == kPostedTimer) {
    RunPosted();
    return;
  }
  auto found = scheduled_.find(id);
  // A timer message already queued, or one with an id not from Schedule, finds no task and is
  // ignored.
  if (found == scheduled_.end()) return;
  // Moved out and erased before it runs, because the task may call Schedule and change the map.
  Task task = std::move(found->second);
  scheduled_.erase(found);
  task();
}

bool MainWindow::TranslateKeys(MSG& message) {
  if (window_ == nullptr || keys_ == nullptr) return false;
  // Keys meant for another top-level window, such as a dialog, are left to that window.
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  return TranslateAcceleratorW(window_, keys_, &message) != 0;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The object passed as the last argument of CreateWindowExW arrives with this message and is
  // stored with the window, for every later message to find.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // window_ is set when CreateWindowExW returns, so the messages sent during creation get the
  // default handling and Handle can rely on window_.
  if (self == nullptr || self->window_ == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT CALLBACK MainWindow::InputLine(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR self) {
  auto* main = reinterpret_cast<MainWindow*>(self);
  // Return has no effect of its own in a single-line edit control, so the key press is caught
  // here. The character message that follows it is swallowed below.
  if (message == WM_KEYDOWN && wparam == VK_RETURN) {
    main->SendInputLine();
    return 0;
  }
  if (message == WM_CHAR && (wparam == L'\r' || wparam == L'\n')) return 0;  // no beep
  return DefSubclassProc(window, message, wparam, lparam);
}

void MainWindow::SendInputLine() {
  if (!input_open_ || !session_) return;
  int length = GetWindowTextLengthW(input_);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // The buffer has room for the terminating null; the count really copied then cuts the string to
  // the text. An empty line is sent as an empty string.
  text.resize(static_cast<size_t>(GetWindowTextW(input_, text.data(), length + 1)));
  SetWindowTextW(input_, L"");
  session_->SendInput(Narrow(text));
}

void MainWindow::Dropped(HDROP drop) {
  std::vector<std::string> paths;
  // This index asks for the number of files instead of a name.
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<wchar_t> path(kPathRoom, L'\0');
  for (UINT i = 0; i < count; ++i) {
    if (DragQueryFileW(drop, i, path.data(), kPathRoom) > 0) paths.push_back(Narrow(path.data()));
  }
  // The names are copied by now, so the drop can be released before the session acts on them,
  // however long that takes.
  DragFinish(drop);
  if (session_ && !paths.empty()) session_->DropFiles(paths);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {Scaled(kMinimumWidth), Scaled(kMinimumHeight)};
      return 0;
    }
    case WM_SIZE:
      Layout();
      return 0;
    case WM_DPICHANGED: {
      // Set before the window is moved, because SetWindowPos sends WM_SIZE and the Layout it
      // causes already scales by dpi_. Layout runs again after ApplyDpi, since the new font can
      // change the status bar's height.
      dpi_ = HIWORD(wparam);
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyDpi();
      Layout();
      return 0;
    }
    case WM_SETFOCUS:
      // The frame has no use for the keyboard, so the focus goes on to the input line while a
      // program reads input, and to the pane otherwise.
      SetFocus(input_open_ ? input_ : pane_.handle());
      return 0;
    case WM_COMMAND:
      if (lparam != 0) {  // from a control: the End input button's click only
        if (LOWORD(wparam) == kIdEndInput && HIWORD(wparam) == BN_CLICKED) Command(kIdEndInput);
        return 0;
      }
      // Menu items and accelerator keys both come with lparam 0 and differ in the high word, which
      // is dropped here.
      Command(LOWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom == errors_ && header->code == NM_DBLCLK && session_) {
        int row = reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem;
        // The row is -1 for a double-click below the last item. Otherwise it is the index into the
        // rows last given to ShowDiagnosticList.
        if (row >= 0) session_->OpenDiagnostic(static_cast<size_t>(row));
      }
      return 0;
    }
    case WM_DROPFILES:
      Dropped(reinterpret_cast<HDROP>(wparam));
      return 0;
    case kRunPostedMessage:
      RunPosted();
      return 0;
    case kDocumentationFailedMessage:
      DocumentationProblem(std::string(msg::kDocumentationNotOpened) + "\n" + documentation_);
      return 0;
    case WM_TIMER:
      RunScheduled(wparam);
      return 0;
    case WM_CLOSE:
      // With a batch running, the window stays until the batch has stopped, then closes itself.
      if (!session_ || session_->CloseRequested()) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void MainWindow::Command(unsigned command) {
  if (!session_) return;
  if (command >= kIdRecentFirst && command < kIdRecentFirst + kRecentFilesShown) {
    size_t index = command - kIdRecentFirst;
    // The range of ids is fixed but the list may be shorter, so the index is checked against what
    // the session holds now.
    if (index < session_->Recent().Paths().size()) {
      session_->StartBatch(std::string(session_->Recent().Paths()[index]));
    }
    return;
  }
  switch (command) {
    case kIdRunBatch:
      session_->RunBatchCommand();
      break;
    case kIdRunAgain:
      session_->RunAgainCommand();
      break;
    case kIdDryRun:
      session_->DryRunCommand();
      break;
    case kIdStop:
      session_->StopCommand();
      break;
    case kIdSaveLog:
      session_->SaveLogCommand();
      break;
    case kIdOpenOutputFolder:
      session_->OpenOutputFolderCommand();
      break;
    case kIdOpenReport:
      session_->OpenReportCommand();
      break;
    case kIdApplyPatch:
      session_->ApplyPatchCommand();
      break;
    case kIdCreatePatch:
      session_->CreatePatchCommand();
      break;
    case kIdEndInput:
      if (input_open_) session_->EndInput();
      break;
    case kIdExit:
      // Goes the same way as the window's close button, so a running batch is handled alike.
      SendMessageW(window_, WM_CLOSE, 0, 0);
      break;
    case kIdDocumentation:
      ShowDocumentation();
      break;
    case kIdAbout:
      MessageBoxW(window_, W(msg::kAboutText).c_str(), W(msg::kAboutCaption).c_str(), MB_OK);
      break;
    default:
      break;
  }
}

void MainWindow::ShowDocumentation() {
  // The program's folder, then the docs folder beside it and above it: installed, the manual
  // is beside the program; in the build tree, in the sources' docs folder further up.
  std::string program = ProgramFolder();
  std::vector<std::string> folders = {program};
  for (std::string folder = program; !folder.empty();) {
    folders.push_back(folder + "\\docs");
    // Each turn drops the last folder name. From C:\a\b the places tried are C:\a\b\docs,
    // C:\a\docs and C:\docs; it stops when no separator is left or nothing follows the last one.
    size_t separator = folder.find_last_of("\\/");
    if (separator == std::string::npos || separator + 1 == folder.size()) break;
    folder.resize(separator);
  }
  // The engine's working folder is asked for only while no batch runs.
  if (session_->State() == RunState::Idle) folders.push_back(session_->engine().WorkingFolder());
  std::optional<std::string> found = FindDocumentation(
      folders,
      [](const std::string& path) {
        DWORD attributes = GetFileAttributesW(W(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
      },
      '\\');
  if (!found) {
    DocumentationProblem(DocumentationMissingText(folders));
    return;
  }
  // Kept for the failure message, which arrives later and carries no path.
  documentation_ = *found;
  std::wstring file = W(*found);
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof open;
  open.fMask = SEE_MASK_NOCLOSEPROCESS;
  open.hwnd = window_;
  open.lpVerb = L"open";
  open.lpFile = file.c_str();
  open.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&open)) {
    DocumentationProblem(std::string(msg::kDocumentationNotOpened) + "\n" + *found);
    return;
  }
  // The shell can succeed without starting a process, for example by handing the file to a program
  // already running; then there is nothing to watch.
  if (open.hProcess == nullptr) return;
  // Under Wine the shell starts its browser helper, which ends with a failure when there is no
  // browser: the box then says the manual was not opened. A browser that stays is not waited
  // for.
  std::thread([process = open.hProcess, window = window_] {
    DWORD code = 0;
    if (WaitForSingleObject(process, kBrowserStartMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &code) && code != 0) {
      PostMessageW(window, kDocumentationFailedMessage, 0, 0);
    }
    CloseHandle(process);
  }).detach();
}

void MainWindow::DocumentationProblem(const std::string& problem) {
  MessageBoxW(window_, W(problem).c_str(), W(msg::kDocumentationCaption).c_str(),
              MB_OK | MB_ICONWARNING);
}

void MainWindow::ShowOutput(const std::vector<TextRun>& runs) {
  pane_.Append(runs);
}

void MainWindow::TrimPane(uint64_t oldest_lines, uint64_t dropped) {
  pane_.Trim(oldest_lines, dropped);
}

std::optional<std::string> MainWindow::ChooseFile(const std::string& title,
                                                  const std::vector<FileFilter>& filter,
                                                  const std::string& folder) {
  return ChooseFileOver(window_, title, filter, folder);
}

std::optional<std::string> MainWindow::ChooseSaveFile(const std::string& title,
                                                      const std::vector<FileFilter>& filter,
                                                      const std::string& folder) {
  return ChooseSaveFileOver(window_, title, filter, folder);
}

std::optional<std::string> MainWindow::ChooseFolder(const std::string& prompt, const std::string&) {
  return ChooseFolderOver(window_, prompt);
}

bool MainWindow::AskOkCancel(const std::string& text, const std::string& caption) {
  // Closing the box or pressing Esc counts as Cancel, so it gives false.
  return MessageBoxW(window_, W(text).c_str(), W(caption).c_str(), MB_OKCANCEL) == IDOK;
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  MessageBoxW(window_, W(text).c_str(), W(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

bool MainWindow::OpenWithSystem(const std::string& path) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(window_, L"open", W(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a number dressed as a handle: above 32 is success, anything else an
  // error code.
  return result > 32;
}

bool MainWindow::StartProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line.push_back(L' ');
    // The first argument names the program, since CreateProcessW is given no separate program name
    // and takes it from this line.
    line += QuotedArgument(W(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Not waited for, and given none of this program's handles.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  // Closing the handles does not end the program; it only gives up this side's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void MainWindow::ShowState(RunState state, const MenuEnablement& enabled) {
  enabled_ = enabled;
  ApplyEnablement();
  // Going idle empties the bar as well as hiding it, so the next run does not start with the old
  // position showing.
  if (state == RunState::Idle && progress_shown_) {
    progress_shown_ = false;
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    ShowWindow(progress_, SW_HIDE);
  }
}

void MainWindow::ShowOffers(const RunOffers& offers) {
  offers_ = offers;
  ApplyEnablement();
}

void MainWindow::ShowRecentFiles(const std::vector<std::string>& paths) {
  recent_ = paths;
  BuildFileMenu();
  ApplyEnablement();
}

void MainWindow::ShowProgress(uint64_t done, uint64_t total) {
  if (total == 0) return;
  // Multiplied before dividing, or whole-number division would give 0 until the end: 3 of 8 gives
  // 3000 / 8 = 375 steps. A total of 0 has returned above.
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(done * kProgressSteps / total), 0);
  if (!progress_shown_) {
    progress_shown_ = true;
    ShowWindow(progress_, SW_SHOW);
  }
}

void MainWindow::ShowProgressText(const std::string& text) {
  // Part 1 of the three that Layout sets up; ShowResult writes part 0. SendMessageW returns after
  // the bar has taken the text, so the temporary string lives long enough.
  SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(W(text).c_str()));
}

void MainWindow::ShowResult(const RunResult& result) {
  // The colour goes on whatever text line is last in the pane, so the run's closing line must have
  // been appended before this call. Other outcomes leave the pane as it is.
  if (result.Outcome == RunOutcome::Finished) {
    pane_.ColourLastLine(ConsolePane::kFinishedColour);
  } else if (result.Outcome == RunOutcome::Failed || result.Outcome == RunOutcome::Stopped) {
    pane_.ColourLastLine(ConsolePane::kFailedColour);
  }
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(W(result.Text).c_str()));
}

void MainWindow::ShowDiagnosticList(const std::vector<DiagnosticRow>& rows) {
  // Drawing is held back while the list is refilled, to avoid flicker and a repaint for each row.
  SendMessageW(errors_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(errors_, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::wstring place = W(rows[i].Place);
    std::wstring text = W(SeverityWord(rows[i].Level) + ": " + rows[i].Text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Rows keep the order of the vector, which lets a double-clicked row be passed to the session
    // as an index.
    item.iItem = static_cast<int>(i);
    item.pszText = place.data();
    SendMessageW(errors_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // An insert fills the first column; the message text is then set as subitem 1 of the same row.
    item.iSubItem = 1;
    item.pszText = text.data();
    SendMessageW(errors_, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
  }
  // Scrolls to the newest row.
  if (!rows.empty()) SendMessageW(errors_, LVM_ENSUREVISIBLE, rows.size() - 1, FALSE);
  SendMessageW(errors_, WM_SETREDRAW, TRUE, 0);
  bool shown = !rows.empty();
  // The other controls move only when the list appears or disappears, not for every new
  // diagnostic.
  if (shown != errors_shown_) {
    errors_shown_ = shown;
    Layout();
  }
}

void MainWindow::ShowInputOpen(bool open) {
  if (open == input_open_) return;
  input_open_ = open;
  // Read before the control is disabled, because disabling the window that has the focus takes the
  // focus from it.
  bool had_focus = GetFocus() == input_;
  EnableWindow(input_, open);
  EnableWindow(end_input_, open);
  if (open) {
    // The focus is taken only while this window is the active one, so input opening in the
    // background does not pull the keyboard away from elsewhere.
    if (GetActiveWindow() == window_) SetFocus(input_);
  } else {
    SetWindowTextW(input_, L"");
    // No focus at all is what remains when the End input button had it and was disabled; without
    // this, key presses would reach neither the pane nor the input line.
    if (had_focus || GetFocus() == nullptr) SetFocus(pane_.handle());
  }
}

void MainWindow::ShowPlacement(const PlacementPicture& picture) {
  placement_.Show(window_, instance_, picture);
}

// Does not pass through WM_CLOSE, so the session is not asked again. WM_DESTROY then ends the
// message loop. It must run on the window's thread, as DestroyWindow works from no other.
void MainWindow::Quit() {
  DestroyWindow(window_);
}

}  // namespace varnoke::gui
