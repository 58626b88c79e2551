// VarnokeG's window on Windows: the class "NEW WINDOW CLASS", menus and their keys, the console
// pane, the input line under it, the error list, the status bar with the progress at the foot,
// dialogs owned by the window, dropped files. Sizes and fonts follow the window's dots per
// inch. The core (Session) decides; this draws and asks.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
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
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the class, creates the window with its menus and controls, and shows it. False,
  // its message box shown, when the class or the window cannot be made.
  bool Create(HINSTANCE instance, Platform& platform);
  Session& session() { return *session_; }
  HWND handle() const { return window_; }
  // Turns a key of the menus into its command; true when it did (the message is then done).
  bool TranslateKeys(MSG& message);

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
  void TrimPane(uint64_t oldest_lines, uint64_t dropped) override;
  void ShowProgressText(const std::string& text) override;
  void ShowResult(const RunResult& result) override;
  void ShowDiagnosticList(const std::vector<DiagnosticRow>& rows) override;
  void ShowInputOpen(bool open) override;
  void ShowOffers(const RunOffers& offers) override;
  std::optional<std::string> ChooseSaveFile(const std::string& title,
                                            const std::vector<FileFilter>& filter,
                                            const std::string& folder) override;
  bool OpenWithSystem(const std::string& path) override;
  bool StartProgram(const std::vector<std::string>& arguments) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ClearPlacement() override { placement_.Clear(); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK InputLine(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Command(unsigned command);
  bool CreateControls();
  // Puts the pane, the input line, the error list and the status bar in the client area.
  void Layout();
  // Fonts and column widths for the window's dots per inch.
  void ApplyDpi();
  int Scaled(int size) const { return MulDiv(size, dpi_, 96); }
  void BuildMenus();
  void BuildFileMenu();
  void ApplyEnablement();
  void ShowDocumentation();
  void DocumentationProblem(const std::string& problem);
  void SendInputLine();
  void Dropped(HDROP drop);
  // Runs on the window thread what other threads posted: from one message at a time, and
  // after the input that came meanwhile (a timer) while they keep posting.
  void Post(Task task);
  void RunPosted();
  // The session's timer: runs task on the window thread after the milliseconds given.
  void Schedule(int milliseconds, Task task);
  void RunScheduled(UINT_PTR id);

  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  DWORD window_thread_ = 0;
  HMENU bar_ = nullptr;
  HMENU file_ = nullptr;
  HMENU patch_ = nullptr;
  HMENU help_ = nullptr;
  HACCEL keys_ = nullptr;
  HWND input_ = nullptr;
  HWND end_input_ = nullptr;
  HWND errors_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  bool progress_shown_ = false;
  bool errors_shown_ = false;
  bool input_open_ = false;
  ConsolePane pane_;
  PlacementWindow placement_;
  MenuEnablement enabled_ = EnabledCommands(RunState::Idle);
  RunOffers offers_;
  std::vector<std::string> recent_;
  std::string documentation_;  // the manual's path, opened last
  std::mutex posted_mutex_;
  std::deque<Task> posted_;
  bool post_pending_ = false;  // a message or the timer will run posted_
  std::map<UINT_PTR, Task> scheduled_;
  UINT_PTR next_timer_ = 0;
  std::unique_ptr<Session> session_;
};

}  // namespace varnoke::gui
