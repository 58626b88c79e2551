#include "gui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "engine/messages.h"
#include "gui/documentation.h"

#ifndef VARNOKE_DOC_DIR
#define VARNOKE_DOC_DIR ""
#endif

namespace varnoke::gui {
namespace {

// The window's size: as wide as the Windows program's, and as tall as its menu bar and the
// pane below it.
constexpr int kWindowWidth = 668;
constexpr int kHeightBelowMenu = 331;
constexpr int kProgressSteps = 1000;
// The window title: the version line without its line feed, which a title cannot show.
QString Title() {
  QString title = msg::kVersionLine;
  return title.trimmed();
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A filter as the Qt dialog takes it: the display text, with the pattern in parentheses when
// the text does not show it already.
QString NameFilter(const FileFilter& filter) {
  QString display = Q(filter.Display);
  if (display.contains("(" + Q(filter.Pattern) + ")")) return display;
  return display + " (" + Q(filter.Pattern) + ")";
}

// "*.*" means every file, as it does on Windows, also those without a dot in their name.
void MatchEveryFileForStarDotStar(QFileDialog& dialog, const QString& selected) {
  if (!selected.contains("(*.*)")) return;
  if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({"*"});
}

}  // namespace

MainWindow::MainWindow(Platform& platform) {
  setWindowTitle(Title());
  setWindowIcon(QIcon::fromTheme("varnoke"));  // installed with the program
  pane_ = new ConsolePane(this);
  setCentralWidget(pane_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progressBar");
  progress_->setRange(0, kProgressSteps);
  statusBar()->addPermanentWidget(progress_, 1);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->hide();
  setAcceptDrops(true);
  session_ = std::make_unique<Session>(*this, platform, [this](Task task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
  });
  pane_->OnKey = [this] { return session_->KeyPressed(); };
  BuildMenus();
  ShowState(RunState::Idle, EnabledCommands(RunState::Idle));
  ShowRecentFiles({});
  setFixedSize(kWindowWidth, menuBar()->sizeHint().height() + kHeightBelowMenu);
  pane_->setFocus();
}

MainWindow::~MainWindow() {
  session_.reset();  // stops a batch and waits for it while the window still stands
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(msg::kMenuFile);
  file->setObjectName("fileMenu");
  run_batch_ = file->addAction(msg::kMenuRunBatch);
  run_batch_->setObjectName("runBatchAction");
  connect(run_batch_, &QAction::triggered, this, [this] { session_->RunBatchCommand(); });
  stop_ = file->addAction(msg::kMenuStop);
  stop_->setObjectName("stopAction");
  connect(stop_, &QAction::triggered, this, [this] { session_->StopCommand(); });
  recent_separator_ = file->addSeparator();
  for (size_t i = 0; i < kRecentFilesShown; ++i) {
    QAction* recent = file->addAction(QString());
    recent->setObjectName(QString("recentAction%1").arg(i + 1));
    connect(recent, &QAction::triggered, this, [this, i] {
      const std::vector<std::string>& paths = session_->Recent().Paths();
      if (i < paths.size()) session_->StartBatch(std::string(paths[i]));
    });
    recent_.push_back(recent);
  }
  file->addSeparator();
  exit_ = file->addAction(msg::kMenuExit);
  exit_->setObjectName("exitAction");
  connect(exit_, &QAction::triggered, this, [this] { close(); });

  QMenu* help = menuBar()->addMenu(msg::kMenuHelp);
  help->setObjectName("helpMenu");
  QAction* documentation = help->addAction(msg::kMenuDocumentation);
  documentation->setObjectName("documentationAction");
  connect(documentation, &QAction::triggered, this, [this] { ShowDocumentation(); });
  help->addSeparator();
  QAction* about = help->addAction(msg::kMenuAbout);
  about->setObjectName("aboutAction");
  connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
}

void MainWindow::ShowOutput(const std::vector<TextRun>& runs) {
  for (const TextRun& run : runs) pane_->Append(run);
}

std::optional<std::string> MainWindow::ChooseFile(const std::string& title,
                                                  const std::vector<FileFilter>& filter,
                                                  const std::string& folder) {
  QFileDialog dialog(this, Q(title), Q(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // any name, as the Windows dialog takes it
  QStringList filters;
  for (const FileFilter& pair : filter) filters << NameFilter(pair);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) {
    dialog.selectNameFilter(filters.front());
    MatchEveryFileForStarDotStar(dialog, filters.front());
  }
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog](const QString& selected) { MatchEveryFileForStarDotStar(dialog, selected); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> MainWindow::ChooseFolder(const std::string& prompt,
                                                    const std::string& folder) {
  QFileDialog dialog(this, Q(prompt), Q(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

bool MainWindow::AskOkCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                  this);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);  // closing the box is Cancel
  return box.exec() == QMessageBox::Ok;
}

void MainWindow::ShowState(RunState state, const MenuEnablement& enabled) {
  run_batch_->setEnabled(enabled.RunBatch);
  for (QAction* recent : recent_) recent->setEnabled(enabled.RunBatch);
  stop_->setEnabled(enabled.Stop);
  exit_->setEnabled(enabled.Exit);
  if (state == RunState::Idle) {
    statusBar()->hide();
    progress_->setValue(0);
  }
}

void MainWindow::ShowRecentFiles(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < recent_.size(); ++i) {
    bool shown = i < paths.size();
    recent_[i]->setVisible(shown);
    if (shown) recent_[i]->setText(Q(RecentItemText(i, paths[i])));
  }
  recent_separator_->setVisible(!paths.empty());
}

void MainWindow::ShowProgress(uint64_t done, uint64_t total) {
  if (total == 0) return;
  progress_->setValue(static_cast<int>(done * kProgressSteps / total));
  statusBar()->show();
}

void MainWindow::ShowPlacement(const PlacementPicture& picture) {
  if (placement_ == nullptr) placement_ = new PlacementWindow(this);
  placement_->ShowPicture(picture);
}

void MainWindow::Quit() {
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // With a batch running, the window stays until the batch has stopped, then closes itself.
  if (session_->CloseRequested()) {
    if (placement_ != nullptr) placement_->close();
    event->accept();
  } else {
    event->ignore();
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* dropped = event->mimeData();
  if (session_->State() == RunState::Idle && dropped->hasUrls() && !dropped->urls().isEmpty() &&
      dropped->urls().front().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QMimeData* dropped = event->mimeData();
  if (!dropped->hasUrls() || dropped->urls().isEmpty() || !dropped->urls().front().isLocalFile())
    return;
  if (session_->StartBatch(dropped->urls().front().toLocalFile().toStdString())) {
    event->acceptProposedAction();
  }
}

void MainWindow::ShowDocumentation() {
  // Beside the program, the installed documentation folder (found from the program's own
  // place, so that a package installed under any prefix finds it), then the one it was built
  // for.
  QString here = QCoreApplication::applicationDirPath();
  std::vector<std::string> folders = {
      here.toStdString(), QDir(here + "/../share/doc/varnoke").absolutePath().toStdString(),
      VARNOKE_DOC_DIR};
  // The engine's working folder while no batch moves it, else the process's.
  folders.push_back(session_->State() == RunState::Idle ? session_->engine().WorkingFolder()
                                                        : QDir::currentPath().toStdString());
  std::optional<std::string> found = FindDocumentation(
      folders, [](const std::string& path) { return QFileInfo(Q(path)).isFile(); }, '/');
  QString problem;
  if (!found) {
    problem = Q(DocumentationMissingText(folders));
  } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(*found)))) {
    problem = QString(msg::kDocumentationNotOpened) + "\n" + Q(*found);
  }
  if (problem.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, msg::kDocumentationCaption, problem, QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::ShowAbout() {
  QMessageBox box(QMessageBox::NoIcon, msg::kAboutCaption, msg::kAboutText, QMessageBox::Ok, this);
  box.exec();
}

}  // namespace varnoke::gui
