#include "gui/win32/main_window.h"

// These need windows.h first.
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "engine/messages.h"
#include "gui/documentation.h"
#include "gui/recent_files.h"
#include "gui/win32/menu_ids.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/wide_text.h"

namespace varnoke::gui {
namespace {

constexpr wchar_t kClassName[] = L"NEW WINDOW CLASS";
constexpr int kWindowWidth = 668;
constexpr int kTrackHeightBelowMenu = 331;
constexpr int kProgressHeight = 16;
constexpr int kProgressSteps = 1000;
// Posted to the window: run what the batch thread has posted.
constexpr UINT kRunPostedMessage = WM_APP + 1;
// Room for any path the dialogs can give.
constexpr DWORD kPathRoom = 32768;

std::wstring W(const std::string& text) {
  return Widen(text);
}

void Enable(HMENU menu, UINT id, bool enabled) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

std::string ProgramFolder() {
  std::vector<wchar_t> path(kPathRoom, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), kPathRoom);
  std::wstring full(path.data(), length);
  size_t separator = full.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::string() : Narrow(full.substr(0, separator));
}

}  // namespace

bool MainWindow::Create(HINSTANCE instance, Platform& platform) {
  instance_ = instance;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hIconSm = window_class.hIcon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) {
    MessageBoxW(nullptr, W(msg::kCannotRegisterClass).c_str(), L"", MB_ICONERROR);
    return false;
  }

  bar_ = CreateMenu();
  file_ = CreatePopupMenu();
  help_ = CreatePopupMenu();
  BuildFileMenu();
  AppendMenuW(help_, MF_STRING, kIdDocumentation, W(msg::kMenuDocumentation).c_str());
  AppendMenuW(help_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(help_, MF_STRING, kIdAbout, W(msg::kMenuAbout).c_str());
  AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), W(msg::kMenuFile).c_str());
  AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(help_), W(msg::kMenuHelp).c_str());

  // The title is the version line as the console program prints it, line feed included.
  // Made at the size it is held at: not every system shrinks a new window to its tracking
  // size.
  window_ = CreateWindowExW(0, kClassName, W(msg::kVersionLine).c_str(), WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth,
                            GetSystemMetrics(SM_CYMENU) + kTrackHeightBelowMenu, nullptr, bar_,
                            instance, this);
  if (window_ == nullptr) {
    MessageBoxW(nullptr, W(msg::kFatalError).c_str(), L"", MB_ICONERROR);
    return false;
  }
  if (!pane_.Create(window_, instance)) {
    MessageBoxW(nullptr, W(msg::kFatalError).c_str(), L"", MB_ICONERROR);
    return false;
  }
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 0, 0, window_, nullptr,
                              instance, nullptr);
  SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressSteps);
  session_ = std::make_unique<Session>(*this, platform, [this](Task task) { Post(task); });
  pane_.OnKey = [this] { return session_->KeyPressed(); };
  DragAcceptFiles(window_, TRUE);
  Layout();
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  ApplyEnablement();
  session_->ShowUsage("Varnoke.exe", "VarnokeG.exe");
  SetFocus(pane_.handle());
  return true;
}

void MainWindow::BuildFileMenu() {
  while (GetMenuItemCount(file_) > 0) DeleteMenu(file_, 0, MF_BYPOSITION);
  AppendMenuW(file_, MF_STRING, kIdRunBatch, W(msg::kMenuRunBatch).c_str());
  AppendMenuW(file_, MF_STRING, kIdStop, W(msg::kMenuStop).c_str());
  AppendMenuW(file_, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < recent_.size(); ++i) {
    AppendMenuW(file_, MF_STRING, kIdRecentFirst + static_cast<UINT>(i),
                W(RecentItemText(i, recent_[i])).c_str());
  }
  if (!recent_.empty()) AppendMenuW(file_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file_, MF_STRING, kIdExit, W(msg::kMenuExit).c_str());
}

void MainWindow::ApplyEnablement() {
  Enable(file_, kIdRunBatch, enabled_.RunBatch);
  for (size_t i = 0; i < recent_.size(); ++i) {
    Enable(file_, kIdRecentFirst + static_cast<UINT>(i), enabled_.RunBatch);
  }
  Enable(file_, kIdStop, enabled_.Stop);
  Enable(file_, kIdExit, enabled_.Exit);
  Enable(help_, kIdDocumentation, enabled_.Documentation);
  Enable(help_, kIdAbout, enabled_.About);
}

void MainWindow::Layout() {
  if (window_ == nullptr || pane_.handle() == nullptr) return;
  RECT client;
  GetClientRect(window_, &client);
  int bar = progress_shown_ ? kProgressHeight : 0;
  MoveWindow(pane_.handle(), 0, 0, client.right, client.bottom - bar, TRUE);
  if (progress_ != nullptr) {
    MoveWindow(progress_, 0, client.bottom - bar, client.right, bar, TRUE);
    ShowWindow(progress_, progress_shown_ ? SW_SHOW : SW_HIDE);
  }
}

void MainWindow::Post(Task task) {
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  PostMessageW(window_, kRunPostedMessage, 0, 0);
}

void MainWindow::RunPosted() {
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(posted_mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      POINT size{kWindowWidth, GetSystemMetrics(SM_CYMENU) + kTrackHeightBelowMenu};
      limits->ptMinTrackSize = size;
      limits->ptMaxTrackSize = size;
      return 0;
    }
    case WM_SIZE:
      Layout();
      return 0;
    case WM_SETFOCUS:
      if (pane_.handle() != nullptr) SetFocus(pane_.handle());
      return 0;
    case WM_COMMAND:
      Command(wparam);
      return 0;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wparam);
      std::vector<wchar_t> path(kPathRoom, L'\0');
      if (DragQueryFileW(drop, 0, path.data(), kPathRoom) > 0 && session_) {
        session_->StartBatch(Narrow(path.data()));
      }
      DragFinish(drop);
      return 0;
    }
    case kRunPostedMessage:
      RunPosted();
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

void MainWindow::Command(WPARAM command) {
  if (!session_) return;
  if (command >= kIdRecentFirst && command < kIdRecentFirst + kRecentFilesShown) {
    size_t index = command - kIdRecentFirst;
    if (index < session_->Recent().Paths().size()) {
      session_->StartBatch(std::string(session_->Recent().Paths()[index]));
    }
    return;
  }
  switch (command) {
    case kIdRunBatch:
      session_->RunBatchCommand();
      break;
    case kIdStop:
      session_->StopCommand();
      break;
    case kIdExit:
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
  std::vector<std::string> folders = {ProgramFolder()};
  if (session_->State() == RunState::Idle) folders.push_back(session_->engine().WorkingFolder());
  std::optional<std::string> found = FindDocumentation(
      folders,
      [](const std::string& path) {
        DWORD attributes = GetFileAttributesW(W(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
      },
      '\\');
  std::string problem;
  if (!found) {
    problem = DocumentationMissingText(folders);
  } else {
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", W(*found).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) problem = std::string(msg::kDocumentationNotOpened) + "\n" + *found;
  }
  if (!problem.empty()) {
    MessageBoxW(window_, W(problem).c_str(), W(msg::kDocumentationCaption).c_str(),
                MB_OK | MB_ICONWARNING);
  }
}

void MainWindow::ShowOutput(const std::vector<TextRun>& runs) {
  for (const TextRun& run : runs) pane_.Append(run);
}

std::optional<std::string> MainWindow::ChooseFile(const std::string& title,
                                                  const std::vector<FileFilter>& filter,
                                                  const std::string& folder) {
  return ChooseFileOver(window_, title, filter, folder);
}

std::optional<std::string> MainWindow::ChooseFolder(const std::string& prompt, const std::string&) {
  return ChooseFolderOver(window_, prompt);
}

bool MainWindow::AskOkCancel(const std::string& text, const std::string& caption) {
  return MessageBoxW(window_, W(text).c_str(), W(caption).c_str(), MB_OKCANCEL) == IDOK;
}

void MainWindow::ShowState(RunState state, const MenuEnablement& enabled) {
  enabled_ = enabled;
  ApplyEnablement();
  if (state == RunState::Idle && progress_shown_) {
    progress_shown_ = false;
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    Layout();
  }
}

void MainWindow::ShowRecentFiles(const std::vector<std::string>& paths) {
  recent_ = paths;
  BuildFileMenu();
  ApplyEnablement();
}

void MainWindow::ShowProgress(uint64_t done, uint64_t total) {
  if (total == 0) return;
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(done * kProgressSteps / total), 0);
  if (!progress_shown_) {
    progress_shown_ = true;
    Layout();
  }
}

void MainWindow::ShowPlacement(const PlacementPicture& picture) {
  placement_.Show(window_, instance_, picture);
}

void MainWindow::Quit() {
  DestroyWindow(window_);
}

}  // namespace varnoke::gui
