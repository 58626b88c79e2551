/*
 * Builds the main window from the console pane, an input line, an error list, a status bar and
 * menus, and ties them to a Session that does the work behind the commands. Menu actions, keys,
 * drops and typed lines go to the session, which is given the window itself and so can show
 * output, state and results or ask for files through it. Tasks of the session come back through
 * the window's event loop. What can be used at a moment is held in enabled_, offers_ and
 * input_open_, and closing asks the session first. In the constructor the widgets have to exist
 * before the session, and the menus before the first state is shown.
 */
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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/messages.h"
#include "gui/documentation.h"

#ifndef VARNOKE_DOC_DIR
// A build can define the macro itself; this fallback lets DocumentationFolders compile when it
// does not.
#define VARNOKE_DOC_DIR ""
#endif

namespace varnoke::gui {
namespace {

// The window's first size: as wide as the Windows program's, and as tall as its menu bar and
// the pane below it were; it can be made larger, or smaller down to the minimum.
constexpr int kWindowWidth = 668;
// Added to the menu bar's own height, which differs with style and font: a bar 22 pixels high
// gives a window of 353.
constexpr int kHeightBelowMenu = 331;
constexpr int kMinimumWidth = 400;
constexpr int kMinimumHeight = 250;
// The progress bar counts in thousandths, so 64-bit amounts fit its int range and it still moves
// in small steps.
constexpr int kProgressSteps = 1000;
// The error list's height in rows when it shows.
constexpr int kErrorListRows = 5;
// The file dialogs' size in characters and lines, so that the name, size, type and date
// columns show side by side.
constexpr int kDialogColumns = 110;
constexpr int kDialogLines = 28;

// The window title: the version line without its line feed, which a title cannot show.
QString Title() {
  QString title = msg::kVersionLine;
  return title.trimmed();
}

// Strings cross between the session's std::string and Qt as UTF-8: fromStdString reads it and
// toStdString writes it.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A filter as the Qt dialog takes it: the display text, with the pattern in parentheses when
// the text does not show it already.
QString NameFilter(const FileFilter& filter) {
  // Qt separates the patterns of a filter by spaces, so semicolons are replaced first: "Scripts"
  // with "*.a;*.b" becomes "Scripts (*.a *.b)". A display text already holding "(*.a *.b)" is
  // returned unchanged, as Qt would otherwise show the pattern twice.
  QString display = Q(filter.Display);
  QString pattern = Q(filter.Pattern).replace(';', ' ');
  if (display.contains("(" + pattern + ")")) return display;
  return display + " (" + pattern + ")";
}

// "*.*" means every file, as it does on Windows, also those without a dot in their name.
void MatchEveryFileForStarDotStar(QFileDialog& dialog, const QString& selected) {
  // Taken literally, the pattern needs a dot, so a file named "Makefile" would not be listed. The
  // filter keeps its text in the dialog and just the model behind it gets "*".
  if (!selected.contains("(*.*)")) return;
  if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({"*"});
}

// Qt's own file dialog, as large as its columns need, the names as wide as they are.
void PrepareFileDialog(QFileDialog& dialog) {
  // Has to come before the rest: the model and the tree view looked up below exist as children
  // only in Qt's own dialog, not in the system's.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  QFontMetrics metrics = dialog.fontMetrics();
  dialog.resize(std::max(dialog.sizeHint().width(), metrics.averageCharWidth() * kDialogColumns),
                std::max(dialog.sizeHint().height(), metrics.height() * kDialogLines));
  auto* model = dialog.findChild<QFileSystemModel*>();
  auto* view = dialog.findChild<QTreeView*>("treeView");
  // Without these inner parts the dialog still works, at the size set above; just the fitting of
  // the columns is left out.
  if (model == nullptr || view == nullptr) return;
  // Folders load in the background, so the names' width is known only once directoryLoaded
  // arrives, and it arrives again for other folders the user enters. With the view as context, the
  // connection ends when the dialog's parts are destroyed, before the captured reference could be
  // used too late.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [&dialog, view] {
    view->resizeColumnToContents(0);
    // Wider, when the names need it, as far as the screen allows.
    int missing = view->header()->length() - view->viewport()->width();
    // The dialog grows but does not shrink again: a folder with short names leaves the width as it
    // is.
    if (missing <= 0) return;
    int widest = dialog.screen() != nullptr ? dialog.screen()->availableGeometry().width()
                                            : dialog.width() + missing;
    // With columns 1000 wide in a viewport of 850, 150 are missing, so a dialog of 880 becomes
    // 1030, or the screen's available width if that is less. With no screen known, widest equals
    // the wanted width and sets no limit.
    dialog.resize(std::min(dialog.width() + missing, widest), dialog.height());
  });
}

// Selecting a filter makes the dialog put that filter's pattern in its model, so the "*.*"
// replacement has to follow each selection: once here for the first filter, and then on
// filterSelected whenever the user picks another. An empty list leaves the dialog without filters.
void SetFilters(QFileDialog& dialog, const std::vector<FileFilter>& filter) {
  QStringList filters;
  for (const FileFilter& pair : filter) filters << NameFilter(pair);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) {
    dialog.selectNameFilter(filters.front());
    MatchEveryFileForStarDotStar(dialog, filters.front());
  }
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& selected) { MatchEveryFileForStarDotStar(dialog, selected); });
}

// Runs the dialog until it is closed and gives the first selected path as UTF-8. Cancelling and
// accepting with nothing selected both give nullopt, so callers have one case to handle.
std::optional<std::string> Chosen(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

// The switch has no default, so compilers can warn when a severity is added and not handled here.
// The return after it covers values outside the enumerators.
const char* SeverityWord(Severity level) {
  switch (level) {
    case Severity::Error:
      return msg::kErrorListError;
    case Severity::Warning:
      return msg::kErrorListWarning;
    case Severity::Note:
      return msg::kErrorListNote;
  }
  return msg::kErrorListError;
}

}  // namespace

// Qt forms this folder from the application's and organisation's names, so those must be set
// before a window is built, or the settings land in another place.
QString MainWindow::SettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/VarnokeG.conf";
}

MainWindow::MainWindow(Platform& platform) {
  setWindowTitle(Title());
  setWindowIcon(QIcon::fromTheme("varnoke"));  // installed with the program
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pane_ = new ConsolePane(central);
  column->addWidget(pane_, 1);

  auto* input_row = new QHBoxLayout();
  input_row->setContentsMargins(2, 2, 2, 2);
  input_ = new QLineEdit(central);
  input_->setObjectName("inputLine");
  input_->setPlaceholderText(msg::kInputLineHint);
  input_->setFont(pane_->font());
  input_row->addWidget(input_, 1);
  end_input_ = new QPushButton(msg::kEndInputButton, central);
  end_input_->setObjectName("endInputButton");
  input_row->addWidget(end_input_);
  column->addLayout(input_row);

  errors_ = new QTreeWidget(central);
  errors_->setObjectName("errorList");
  errors_->setHeaderLabels({msg::kErrorListPlace, msg::kErrorListMessage});
  errors_->setRootIsDecorated(false);
  errors_->setUniformRowHeights(true);
  errors_->header()->setStretchLastSection(true);
  // Room for the header, the rows and one row's height more, which makes up for the padding that
  // the font height leaves out, plus the frame above and below. Further rows are reached by
  // scrolling, so a long list does not push the pane away.
  errors_->setMaximumHeight(errors_->header()->sizeHint().height() +
                            (kErrorListRows + 1) * errors_->fontMetrics().height() +
                            2 * errors_->frameWidth());
  errors_->hide();
  column->addWidget(errors_);
  setCentralWidget(central);

  // The status bar stays, the same height whether the progress shows or not: the pane above
  // keeps its size and its last line.
  status_ = new QLabel(msg::kStatusReady, this);
  status_->setObjectName("statusLine");
  statusBar()->addWidget(status_, 1);
  progress_text_ = new QLabel(this);
  progress_text_->setObjectName("progressText");
  statusBar()->addPermanentWidget(progress_text_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progressBar");
  progress_->setRange(0, kProgressSteps);
  progress_->setTextVisible(false);
  statusBar()->addPermanentWidget(progress_, 1);
  statusBar()->setSizeGripEnabled(true);
  // Measured with the progress bar's height, because a hidden widget takes no part in the layout
  // and the status bar would otherwise grow when it appears.
  statusBar()->setMinimumHeight(
      std::max(statusBar()->sizeHint().height(), progress_->sizeHint().height() + 4));
  progress_->hide();
  progress_text_->hide();

  setAcceptDrops(true);
  // The first function queues a task for the window's thread, so it can be called from another
  // thread and the task does not run inside the caller. The second runs a task after a delay. Both
  // use the window as context, so tasks still waiting when it is destroyed are dropped. The
  // widgets are made earlier because the session gets the window here and may call on it.
  session_ = std::make_unique<Session>(
      *this, platform,
      [this](Task task) { QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection); },
      [this](int milliseconds, Task task) { QTimer::singleShot(milliseconds, this, task); });
  pane_->OnKey = [this] { return session_->KeyPressed(); };
  pane_->OnDoubleClick = [this](const std::string& line, size_t column_at) {
    return session_->OpenPathAt(line, column_at);
  };
  pane_->OnSaveLog = [this] { session_->SaveLogCommand(); };
  // The text is copied before the field is cleared, and the field is empty again before the
  // session sees the line. An empty line is sent too, as a program may be waiting for just Return.
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    if (!input_open_) return;
    std::string line = input_->text().toStdString();
    input_->clear();
    session_->SendInput(line);
  });
  connect(end_input_, &QPushButton::clicked, this, [this] { session_->EndInput(); });
  input_->installEventFilter(this);
  // The tree's row number is the index in the rows last given to ShowDiagnosticList, so the tree
  // must keep that order. The check matters because -1, for an item not found, would turn into a
  // huge size_t.
  connect(errors_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    int row = errors_->indexOfTopLevelItem(item);
    if (row >= 0) OpenDiagnosticRow(static_cast<size_t>(row));
  });
  // The Show calls that follow use the actions made here, among them the end-input action and the
  // recent file entries, so the menus must be built first.
  BuildMenus();
  ShowState(RunState::Idle, EnabledCommands(RunState::Idle));
  ShowInputOpen(false);
  ShowRecentFiles({});
  // No larger than the screen, which at a high scale factor may be less than its size.
  QSize start(kWindowWidth, menuBar()->sizeHint().height() + kHeightBelowMenu);
  if (QScreen* shown_on = screen()) start = start.boundedTo(shown_on->availableGeometry().size());
  // The minimum is bounded by the starting size: on a screen 360 wide, start is 360 wide and so is
  // the minimum, instead of 400 forcing the window off the screen.
  setMinimumSize(QSize(kMinimumWidth, kMinimumHeight).boundedTo(start));
  resize(start);
  QString settings = SettingsPath();
  // Creates the folder, with its parents, before the session is told to keep its settings in it;
  // on a first start it may not exist.
  QDir().mkpath(QFileInfo(settings).absolutePath());
  session_->UseSettings(settings.toStdString());
  pane_->setFocus();
}

// Qt first offers a key as ShortcutOverride and, when that is accepted, delivers it as a KeyPress
// instead of triggering a shortcut. Both are therefore accepted here, but the input is ended on
// the KeyPress alone, so one stroke does not end it twice. Returning true then keeps the key from
// the line edit. The modifiers must be exactly Ctrl: Ctrl+Shift+D passes through.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The line edit takes Ctrl+D for deleting a character; here it ends the input, as in a
  // terminal.
  if (watched == input_ &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier) {
      if (event->type() == QEvent::KeyPress && input_open_) session_->EndInput();
      event->accept();
      return event->type() == QEvent::KeyPress;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Left to itself, session_ would be destroyed after this body, among the other members. Reset
// here, it can still use the window it was given while it stops.
MainWindow::~MainWindow() {
  session_.reset();  // stops a batch and waits for it while the window still stands
}

// The menu owns the action; the returned pointer is for callers that enable or disable it later.
// Object names let findChild reach the action whatever its text is. Empty keys mean no shortcut.
QAction* MainWindow::AddAction(QMenu* menu, const char* text, const char* name,
                               const std::function<void()>& run, const QKeySequence& keys) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  if (!keys.isEmpty()) action->setShortcut(keys);
  connect(action, &QAction::triggered, this, run);
  return action;
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(msg::kMenuFile);
  file->setObjectName("fileMenu");
  run_batch_ = AddAction(
      file, msg::kMenuRunBatch, "runBatchAction", [this] { session_->RunBatchCommand(); },
      QKeySequence(Qt::CTRL | Qt::Key_O));
  run_again_ = AddAction(
      file, msg::kMenuRunAgain, "runAgainAction", [this] { session_->RunAgainCommand(); },
      QKeySequence(Qt::Key_F5));
  dry_run_ =
      AddAction(file, msg::kMenuDryRun, "dryRunAction", [this] { session_->DryRunCommand(); });
  stop_ = AddAction(
      file, msg::kMenuStop, "stopAction", [this] { session_->StopCommand(); },
      QKeySequence(Qt::Key_Escape));
  file->addSeparator();
  save_log_ =
      AddAction(file, msg::kMenuSaveLog, "saveLogAction", [this] { session_->SaveLogCommand(); });
  open_output_folder_ = AddAction(file, msg::kMenuOpenOutputFolder, "openOutputFolderAction",
                                  [this] { session_->OpenOutputFolderCommand(); });
  open_report_ = AddAction(file, msg::kMenuOpenReport, "openReportAction",
                           [this] { session_->OpenReportCommand(); });
  recent_separator_ = file->addSeparator();
  // A fixed number of entries is made once; ShowRecentFiles later fills, shows and hides them, so
  // no action is deleted while its menu may be open.
  for (size_t i = 0; i < kRecentFilesShown; ++i) {
    QAction* recent = file->addAction(QString());
    recent->setObjectName(QString("recentAction%1").arg(i + 1));
    // The path is looked up when the entry is chosen, not when it is made, so entry i follows the
    // current list; the bounds check covers a list that has become shorter. StartBatch gets a
    // copy, because a reference into the list could go stale if the list changes during the call.
    connect(recent, &QAction::triggered, this, [this, i] {
      const std::vector<std::string>& paths = session_->Recent().Paths();
      if (i < paths.size()) session_->StartBatch(std::string(paths[i]));
    });
    recent_.push_back(recent);
  }
  file->addSeparator();
  exit_ = AddAction(file, msg::kMenuExit, "exitAction", [this] { close(); });

  QMenu* patch = menuBar()->addMenu(msg::kMenuPatch);
  patch->setObjectName("patchMenu");
  apply_patch_ = AddAction(patch, msg::kMenuApplyPatch, "applyPatchAction",
                           [this] { session_->ApplyPatchCommand(); });
  create_patch_ = AddAction(patch, msg::kMenuCreatePatch, "createPatchAction",
                            [this] { session_->CreatePatchCommand(); });

  QMenu* help = menuBar()->addMenu(msg::kMenuHelp);
  help->setObjectName("helpMenu");
  AddAction(
      help, msg::kMenuDocumentation, "documentationAction", [this] { ShowDocumentation(); },
      QKeySequence(Qt::Key_F1));
  help->addSeparator();
  AddAction(help, msg::kMenuAbout, "aboutAction", [this] { ShowAbout(); });

  // Ctrl+D ends the running program's input wherever the keyboard is in the window.
  end_input_action_ = new QAction(msg::kMenuEndInput, this);
  end_input_action_->setObjectName("endInputAction");
  end_input_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  end_input_action_->setShortcutContext(Qt::WindowShortcut);
  connect(end_input_action_, &QAction::triggered, this, [this] { session_->EndInput(); });
  // The action is in no menu, so it has to be added to the window itself for its shortcut to work.
  addAction(end_input_action_);
}

// Combines the two sources of permission, enabled_ for the run state and offers_ for what the last
// run left to use. ShowState and ShowOffers each store their part and call this, so they can come
// in either order. Run Again needs both; saving the log and opening the folder or report depend on
// the offers alone. A new command needs its line here, or it stays enabled throughout.
void MainWindow::EnableCommands() {
  run_batch_->setEnabled(enabled_.RunBatch);
  run_again_->setEnabled(enabled_.RunBatch && offers_.RunAgain);
  dry_run_->setEnabled(enabled_.RunBatch);
  apply_patch_->setEnabled(enabled_.RunBatch);
  create_patch_->setEnabled(enabled_.RunBatch);
  for (QAction* recent : recent_) recent->setEnabled(enabled_.RunBatch);
  stop_->setEnabled(enabled_.Stop);
  exit_->setEnabled(enabled_.Exit);
  save_log_->setEnabled(offers_.SaveLog);
  open_output_folder_->setEnabled(offers_.OpenOutputFolder);
  open_report_->setEnabled(offers_.OpenReport);
}

void MainWindow::ShowOutput(const std::vector<TextRun>& runs) {
  pane_->AppendRuns(runs);
}

// The dialog is prepared before its mode and filters are set, since the filters act on the model
// of Qt's own dialog. A name typed by hand may belong to no existing file, so the caller has to
// cope with that.
std::optional<std::string> MainWindow::ChooseFile(const std::string& title,
                                                  const std::vector<FileFilter>& filter,
                                                  const std::string& folder) {
  QFileDialog dialog(this, Q(title), Q(folder));
  PrepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // any name, as the Windows dialog takes it
  SetFilters(dialog, filter);
  return Chosen(dialog);
}

std::optional<std::string> MainWindow::ChooseSaveFile(const std::string& title,
                                                      const std::vector<FileFilter>& filter,
                                                      const std::string& folder) {
  QFileDialog dialog(this, Q(title), Q(folder));
  PrepareFileDialog(dialog);
  // In this mode Qt itself asks before the name of an existing file is accepted.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  SetFilters(dialog, filter);
  return Chosen(dialog);
}

std::optional<std::string> MainWindow::ChooseFolder(const std::string& prompt,
                                                    const std::string& folder) {
  QFileDialog dialog(this, Q(prompt), Q(folder));
  PrepareFileDialog(dialog);
  // This option counts only in the Directory mode set next; there are no filters, as no files are
  // shown.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  return Chosen(dialog);
}

// True for OK alone; Escape counts as Cancel and Return as OK. While the box is open, exec runs an
// event loop of its own, so queued session tasks go on being handled and the window's state may
// have changed by the time the answer is returned.
bool MainWindow::AskOkCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                  this);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);  // closing the box is Cancel
  return box.exec() == QMessageBox::Ok;
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Information, Q(caption), Q(text), QMessageBox::Ok, this);
  box.exec();
}

bool MainWindow::OpenWithSystem(const std::string& path) {
  // fromLocalFile escapes the path; parsed as a URL, a '#' in a file name would cut off the rest.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

// The first element is the program, the rest its arguments: {"edit", "+12", "a b.txt"} starts edit
// with two arguments. No shell is involved, so spaces need no quoting. The program is detached and
// outlives this window. True means that it started, not that it succeeded.
bool MainWindow::StartProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  QStringList rest;
  for (size_t i = 1; i < arguments.size(); ++i) rest << Q(arguments[i]);
  return QProcess::startDetached(Q(arguments.front()), rest);
}

void MainWindow::ShowState(RunState state, const MenuEnablement& enabled) {
  enabled_ = enabled;
  EnableCommands();
  // Only the idle state touches the progress: it is hidden and set back to 0, so the next run does
  // not begin with the old bar. In other states it appears when ShowProgress is first called with
  // a total.
  if (state == RunState::Idle) {
    progress_->hide();
    progress_text_->hide();
    progress_->setValue(0);
  }
}

void MainWindow::ShowOffers(const RunOffers& offers) {
  offers_ = offers;
  EnableCommands();
}

void MainWindow::ShowInputOpen(bool open) {
  // The flag is kept besides the widgets' enabled state because the Return handler and eventFilter
  // check it before passing anything to the session. The field is enabled before the focus is
  // moved to it, since a disabled widget cannot take the focus.
  input_open_ = open;
  input_->setEnabled(open);
  end_input_->setEnabled(open);
  end_input_action_->setEnabled(open);
  // The keys go where they are wanted: typed lines to the program, a key for Pause to the pane.
  if (open && pane_->hasFocus()) input_->setFocus();
  if (!open && input_->hasFocus()) pane_->setFocus();
}

// With three paths, the first three entries get their texts and the others are hidden. Paths
// beyond the number of entries are not shown, and the separator goes when there are none.
void MainWindow::ShowRecentFiles(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < recent_.size(); ++i) {
    bool shown = i < paths.size();
    recent_[i]->setVisible(shown);
    if (shown) recent_[i]->setText(Q(RecentItemText(i, paths[i])));
  }
  recent_separator_->setVisible(!paths.empty());
}

void MainWindow::ShowProgress(uint64_t done, uint64_t total) {
  // An unknown total leaves the bar as it is, and keeps the division below from dividing by zero.
  if (total == 0) return;
  // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 3 of 8
  // gives 3000 / 8 = 375 of 1000.
  progress_->setValue(static_cast<int>(done * kProgressSteps / total));
  progress_->show();
}

void MainWindow::ShowProgressText(const std::string& text) {
  progress_text_->setText(Q(text));
  progress_text_->setVisible(!text.empty());
}

// Has to come after the run's last output, because the pane colours whichever line is then the
// last one holding text. Outcomes other than these three leave that line in the colour it was
// written in.
void MainWindow::ShowResult(const RunResult& result) {
  status_->setText(Q(result.Text));
  if (result.Outcome == RunOutcome::Finished) {
    pane_->ColourLastLine(ConsolePane::kFinishedColour);
  } else if (result.Outcome == RunOutcome::Failed || result.Outcome == RunOutcome::Stopped) {
    pane_->ColourLastLine(ConsolePane::kFailedColour);
  }
}

// Replaces the whole list: clear deletes the old items, and the tree owns the new ones once they
// are added. They keep the order of rows, which the activation handler relies on. An empty list
// hides the tree and gives its space back to the pane.
void MainWindow::ShowDiagnosticList(const std::vector<DiagnosticRow>& rows) {
  errors_->clear();
  QList<QTreeWidgetItem*> items;
  for (const DiagnosticRow& row : rows) {
    items << new QTreeWidgetItem(
        QStringList{Q(row.Place), QString(SeverityWord(row.Level)) + ": " + Q(row.Text)});
  }
  errors_->addTopLevelItems(items);
  if (!rows.empty()) errors_->resizeColumnToContents(0);
  errors_->setVisible(!rows.empty());
  if (!rows.empty()) errors_->scrollToBottom();
}

void MainWindow::TrimPane(uint64_t oldest_lines, uint64_t dropped) {
  pane_->Trim(oldest_lines, dropped);
}

void MainWindow::ShowPlacement(const PlacementPicture& picture) {
  // Made for the first picture and used again for later ones, so the pointer stays null in a
  // session that shows none; closeEvent checks for that.
  if (placement_ == nullptr) placement_ = new PlacementWindow(this);
  placement_->ShowPicture(picture);
}

void MainWindow::Quit() {
  // Goes through closeEvent like the user's own closing, so the session is asked here too.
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

namespace {

// Keeps the dropped files and leaves out links to other places: a file and a web link together
// give one path. An empty result means there is nothing to run.
std::vector<std::string> LocalFiles(const QMimeData* dropped) {
  std::vector<std::string> paths;
  if (!dropped->hasUrls()) return paths;
  for (const QUrl& url : dropped->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends the drop only after the drag was accepted here, so during a batch, or without local
  // files, the pointer already shows that dropping is refused.
  if (session_->State() == RunState::Idle && !LocalFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalFiles(event->mimeData());
  // The session decides again, since a batch may have started while the drag was over the window.
  // The drop is accepted only when it takes the files.
  if (!paths.empty() && session_->DropFiles(paths)) event->acceptProposedAction();
}

std::vector<std::string> MainWindow::DocumentationFolders() {
  // Beside the program, the installed documentation folder (found from the program's own
  // place, so that a package installed under any prefix finds it), the one it was built for,
  // the docs folder of the source tree a build folder lies in (the program's folder or one
  // above it), then the working folder.
  QString here = QCoreApplication::applicationDirPath();
  std::vector<std::string> folders = {
      here.toStdString(), QDir(here + "/../share/doc/varnoke").absolutePath().toStdString(),
      VARNOKE_DOC_DIR};
  // Climbs from the program's folder to the root, adding a docs folder at each level:
  // /opt/tree/build gives /opt/tree/build/docs, /opt/tree/docs, /opt/docs and /docs. cdUp returns
  // false at the root, which ends the loop.
  for (QDir up(here);;) {
    // At the root the joined path begins with two slashes; cleanPath makes it "/docs".
    folders.push_back(QDir::cleanPath(up.absolutePath() + "/docs").toStdString());
    if (!up.cdUp()) break;
  }
  // The engine's working folder while no batch moves it, else the process's.
  folders.push_back(session_->State() == RunState::Idle ? session_->engine().WorkingFolder()
                                                        : QDir::currentPath().toStdString());
  return folders;
}

void MainWindow::ShowDocumentation() {
  ShowDocumentation(DocumentationFolders());
}

// There are two ways to fail, nothing found or the system refusing to open it, and each leaves its
// text in problem. Success leaves problem empty and shows no box. The lookup accepts plain files
// only, so a folder with the right name does not count as found.
void MainWindow::ShowDocumentation(const std::vector<std::string>& folders) {
  std::optional<std::string> found = FindDocumentation(
      folders, [](const std::string& path) { return QFileInfo(Q(path)).isFile(); }, '/');
  QString problem;
  if (!found) {
    problem = Q(DocumentationMissingText(folders));
  } else if (!OpenWithSystem(*found)) {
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
