// VarnokeG's window on Linux: menus, the console pane, a progress bar at the foot, dialogs
// owned by the window, a dropped batch file run. The core (Session) decides; this draws and
// asks.
#pragma once

#include <memory>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QProgressBar>

#include "engine/platform.h"
#include "gui/qt/console_pane.h"
#include "gui/qt/placement_window.h"
#include "gui/session.h"
#include "gui/window.h"

namespace varnoke::gui {

class MainWindow : public QMainWindow, public Window {
 public:
  // platform: the files and commands that the batches use.
  explicit MainWindow(Platform& platform);
  ~MainWindow() override;

  Session& session() { return *session_; }
  ConsolePane& pane() { return *pane_; }
  // The placement window, once an inject run has opened it.
  PlacementWindow* placement() { return placement_; }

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

  // Help > Documentation.
  void ShowDocumentation();
  // Help > About.
  void ShowAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();

  ConsolePane* pane_;
  QProgressBar* progress_;
  PlacementWindow* placement_ = nullptr;
  QAction* run_batch_;
  QAction* stop_;
  QAction* exit_;
  QAction* recent_separator_;
  std::vector<QAction*> recent_;
  std::unique_ptr<Session> session_;
};

}  // namespace varnoke::gui
