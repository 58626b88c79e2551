// VarnokeG's window on Linux: menus, the console pane with the input line and the error list
// below it, the status line and the progress at the foot, dialogs owned by the window, dropped
// files run. The core (Session) decides; this draws and asks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "engine/platform.h"
#include "gui/qt/console_pane.h"
#include "gui/qt/placement_window.h"
#include "gui/session.h"
#include "gui/window.h"

namespace varnoke::gui {

class MainWindow : public QMainWindow, public Window {
 public:
  // platform: the files and commands that the batches use. The settings file is read from the
  // user's configuration folder.
  explicit MainWindow(Platform& platform);
  ~MainWindow() override;

  Session& session() { return *session_; }
  ConsolePane& pane() { return *pane_; }
  QLineEdit& input() { return *input_; }
  QTreeWidget& errors() { return *errors_; }
  QLabel& status() { return *status_; }
  // The placement window, once an inject run has opened it.
  PlacementWindow* placement() { return placement_; }
  // The settings file the window uses.
  static QString SettingsPath();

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
  void ClearPlacement() override {
    if (placement_ != nullptr) placement_->Clear();
  }

  // Help > Documentation: the manual from the first of the folders that holds it.
  void ShowDocumentation();
  void ShowDocumentation(const std::vector<std::string>& folders);
  // Where Help > Documentation looks, in order.
  std::vector<std::string> DocumentationFolders();
  // Help > About.
  void ShowAbout();

 protected:
  // A double-click (or Enter) on the error list's row.
  virtual void OpenDiagnosticRow(size_t row) { session_->OpenDiagnostic(row); }
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  QAction* AddAction(QMenu* menu, const char* text, const char* name,
                     const std::function<void()>& run, const QKeySequence& keys = QKeySequence());
  void EnableCommands();

  ConsolePane* pane_;
  QLineEdit* input_;
  QPushButton* end_input_;
  QTreeWidget* errors_;
  QLabel* status_;
  QProgressBar* progress_;
  QLabel* progress_text_;
  PlacementWindow* placement_ = nullptr;
  QAction* run_batch_;
  QAction* run_again_;
  QAction* dry_run_;
  QAction* stop_;
  QAction* save_log_;
  QAction* open_output_folder_;
  QAction* open_report_;
  QAction* apply_patch_;
  QAction* create_patch_;
  QAction* end_input_action_;
  QAction* exit_;
  QAction* recent_separator_;
  std::vector<QAction*> recent_;
  MenuEnablement enabled_ = EnabledCommands(RunState::Idle);
  RunOffers offers_;
  bool input_open_ = false;
  std::unique_ptr<Session> session_;
};

}  // namespace varnoke::gui
