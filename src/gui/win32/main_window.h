// VarnokeG's window on Windows: the class "NEW WINDOW CLASS", menus, the console pane, a
// progress bar at the foot, dialogs owned by the window, a dropped batch file run. The core
// (Session) decides; this draws and asks.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>

#include "engine/platform.h"
#include "gui/session.h"
#include "gui/win32/console_pane.h"
#include "gui/win32/placement_window.h"
#include "gui/window.h"

namespace varnoke::gui {

class MainWindow : public Window {
 public:
  MainWindow() = default;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the class, creates the window with its menus and pane, and shows it. False, its
  // message box shown, when the class or the window cannot be made.
  bool Create(HINSTANCE instance, Platform& platform);
  Session& session() { return *session_; }
  HWND handle() const { return window_; }

  // Window.
  void ShowOutput(const std::vector<TextRun>& runs) override;
  std::optional<std::string> ChooseFile(const std::string& title,
                                        const std::vector<FileFilter>& filter,
                                        const std::string& folder) override;
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& folder) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  void ShowState(RunState state, const MenuEnablement& enabled) override;
  void ShowRecentFiles(const std::vector<std::string>& paths) override;
  void ShowProgress(uint64_t done, uint64_t total) override;
  void ShowPlacement(const PlacementPicture& picture) override;
  void Quit() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Command(WPARAM command);
  // Puts the pane and the progress bar in the client area.
  void Layout();
  void BuildFileMenu();
  void ApplyEnablement();
  void ShowDocumentation();
  // Runs on the window thread what the batch thread posted.
  void Post(Task task);
  void RunPosted();

  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  HMENU bar_ = nullptr;
  HMENU file_ = nullptr;
  HMENU help_ = nullptr;
  HWND progress_ = nullptr;
  bool progress_shown_ = false;
  ConsolePane pane_;
  PlacementWindow placement_;
  MenuEnablement enabled_ = EnabledCommands(RunState::Idle);
  std::vector<std::string> recent_;
  std::mutex posted_mutex_;
  std::deque<Task> posted_;
  std::unique_ptr<Session> session_;
};

}  // namespace varnoke::gui
