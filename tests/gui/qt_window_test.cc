// VarnokeG's Qt window on the offscreen platform: the test answers the dialogs the way a user
// would (a timer looks for the modal dialog, fills it in and presses its button).
#include <deque>
#include <filesystem>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include "engine/diagnostic.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "gated_platform.h"
#include "gui/qt/main_window.h"
#include "gui/usage_text.h"
#include "scratch_folder.h"

namespace varnoke::gui {
namespace {

// Answers the modal dialogs as they come, one answer each, in order; records their titles.
class Answerer {
 public:
  using Answer = std::function<void(QWidget* dialog)>;
  // The timer ticks on the window thread. A modal dialog runs its own event loop inside the call
  // that opened it, and that loop still delivers timer events, so Look() can answer a dialog while
  // the test case is blocked in that call.
  Answerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  // An answer must be queued before the dialog it belongs to can open. When the opening call
  // blocks, as trigger() or ShowMessage() does, that means before the call.
  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  // True as soon as the last answer has been taken, even while that answer is still running.
  bool Done() const { return answers_.empty(); }
  // Only dialogs that got an answer are listed, in the order they were answered. One that opens
  // with the queue empty stays open and leaves no title here.
  QStringList titles;

 private:
  // One tick answers at most one dialog. With no dialog showing, or no answer left, the tick does
  // nothing and a later one looks again.
  void Look() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible() || answers_.empty()) return;
    titles << dialog->windowTitle();
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(dialog);
  }
  QTimer timer_;
  std::deque<Answer> answers_;
};

// Types the name into the file dialog and presses its accept button.
Answerer::Answer ChooseName(const std::string& name) {
  // The name is captured by value, because the answer runs later, when the caller's string may be
  // gone.
  return [name](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    // A failed check returns from this answer alone. The failure is recorded, but the dialog stays
    // open and the next queued answer, if there is one, meets it.
    QVERIFY(files != nullptr);
    // This is the object name of the line edit in Qt's own file dialog. A native system dialog has
    // no such child, so these answers need the Qt dialog.
    auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit != nullptr);
    edit->setText(QString::fromStdString(name));
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own accept() still runs and checks the typed name.
    static_cast<QDialog*>(files)->accept();  // as the Open button does
  };
}

void CancelDialog(QWidget* dialog) {
  // The type check catches answers that got out of step with the dialogs, for example when a
  // message box shows where a file dialog was expected.
  QVERIFY(qobject_cast<QFileDialog*>(dialog) != nullptr);
  qobject_cast<QDialog*>(dialog)->reject();
}

// Presses a button of the message box; NoButton closes it with its close button instead.
Answerer::Answer PressButton(QMessageBox::StandardButton which, QString* text = nullptr) {
  // Only the pointer is captured, so the caller's string has to live until the answer has run. The
  // text is read before the press, while the box is surely still open.
  return [which, text](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box != nullptr);
    if (text != nullptr) *text = box->text();
    if (which == QMessageBox::NoButton) {
      // Closing a message box this way gives the result of its escape button, such as Cancel, and
      // so tests the path of a user who presses no button at all.
      box->close();
    } else {
      // The button must be one of the box's standard buttons, since button() returns null for one
      // the box does not have.
      box->button(which)->click();
    }
  };
}

// The window with what it hands to the system recorded instead of done.
class RecordingWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;
  // Returning true makes the caller go on as if the system had opened the path. The cases read the
  // recorded paths instead.
  bool OpenWithSystem(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  // Records in the same way. The case that needs a real process calls MainWindow::StartProgram by
  // its qualified name, which goes past this override.
  bool StartProgram(const std::vector<std::string>& arguments) override {
    started.push_back(arguments);
    return true;
  }
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;
  std::vector<size_t> diagnostic_rows;

 protected:
  // Unlike the two overrides above, this one records the row and then lets the window do its usual
  // work.
  void OpenDiagnosticRow(size_t row) override {
    diagnostic_rows.push_back(row);
    MainWindow::OpenDiagnosticRow(row);
  }
};

// The visible items of a menu, "-" for a separator.
QStringList MenuItems(QMenu* menu) {
  // Hidden actions are left out, so the list is what a user sees when the menu opens. The texts
  // keep their "&" marks, so a changed access key shows up as a difference too.
  QStringList items;
  for (QAction* action : menu->actions()) {
    if (action->isVisible()) items << (action->isSeparator() ? "-" : action->text());
  }
  return items;
}

}  // namespace

// QtTest runs the private slots as test cases in the order they are declared, with init() before
// and cleanup() after each, and initTestCase() once at the start. The helpers above the slots
// section are not slots, so they are never run as cases. A new case has to go under "private
// slots" to be run.
class QtWindowTest : public QObject {
  Q_OBJECT

 private:
  // The order matters: the window is built on the platform and works with files in the folder.
  // Members are destroyed in reverse order, which matches what cleanup() does by hand.
  std::unique_ptr<testing::ScratchFolder> folder_;
  std::unique_ptr<testing::GatedPlatform> platform_;
  std::unique_ptr<RecordingWindow> window_;

  QString Pane() const { return window_->pane().Text(); }
  // Actions are found by object name, so renaming one in the window breaks the cases here. An
  // unknown name gives null, which most callers use without a check.
  QAction* Action(const char* name) const { return window_->findChild<QAction*>(name); }
  // The waits that follow a started batch use this as their sign that the run is over. They rely
  // on the state having left Idle by the time the starting call returns, otherwise they would pass
  // at once.
  bool Idle() const { return window_->session().State() == RunState::Idle; }
  // Runs a batch file through File > Run Batch, the dialog answered by typing its path.
  void RunThroughMenu(const std::string& batch, Answerer& answerer) {
    // Queued first, because trigger() does not return until the dialog is closed. Answers the case
    // has queued before this call are used up before this one.
    answerer.Then(ChooseName(batch));
    Action("runBatchAction")->trigger();
  }
  // The window takes the keys again (a dialog had them), so that its shortcuts work.
  void Activate() {
    window_->activateWindow();
    // A failure here leaves only this helper. The case goes on but is counted as failed.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  // Every call writes the same batch.txt and returns its path, so a second batch in one case
  // replaces the first on disk.
  std::string Batch(const std::string& text) { return folder_->Write("batch.txt", text); }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);  // no real settings file is read or written
  }
  void init() {
    QFile::remove(MainWindow::SettingsPath());  // each case starts without recent files
    folder_ = std::make_unique<testing::ScratchFolder>();
    platform_ = std::make_unique<testing::GatedPlatform>();
    window_ = std::make_unique<RecordingWindow>(*platform_);
    window_->show();
    // This gives the pane its first text. Cases that compare the whole pane after a run therefore
    // clear it first.
    window_->session().ShowUsage("Varnoke", "VarnokeG");
  }
  void cleanup() {
    // The window goes first, while the platform it was built on and the files it works with still
    // exist. The folder goes last.
    window_.reset();
    platform_.reset();
    folder_.reset();
  }

  void windowStartsAtItsSizeResizableWithTheMenusAndTheUsageText() {
    QCOMPARE(window_->width(), 668);
    // The menu bar's height depends on the style and the font, so it is asked for instead of
    // written down. A bar of 22 gives an expected height of 22 + 331 = 353.
    QCOMPARE(window_->height(), window_->menuBar()->sizeHint().height() + 331);
    // A window of fixed size would have both its minimum and its maximum width at 668, so strict
    // bounds on both sides show that it can be resized either way.
    QVERIFY(window_->minimumWidth() < 668 && window_->minimumHeight() > 100);
    QVERIFY(window_->maximumWidth() > 668 && window_->maximumHeight() > 400);
    QCOMPARE(window_->windowTitle(), QString("Varnoke v11.02.24"));
    QCOMPARE(MenuItems(window_->findChild<QMenu*>("fileMenu")),
             (QStringList{"&Run &Batch", "Run &Again", "&Dry Run...", "&Stop", "-", "Save &Log...",
                          "Open &Output Folder", "Open Re&port.txt", "-", "&Exit"}));
    QCOMPARE(MenuItems(window_->findChild<QMenu*>("patchMenu")),
             (QStringList{"&Apply Patch...", "&Create Patch..."}));
    QCOMPARE(MenuItems(window_->findChild<QMenu*>("helpMenu")),
             (QStringList{"&Documentation", "-", "&About"}));
    QStringList menus;
    for (QAction* action : window_->menuBar()->actions()) menus << action->text();
    QCOMPARE(menus, (QStringList{"&File", "&Patch", "&Help"}));
    QString usage;
    for (const std::string& row : UsageRows("Varnoke", "VarnokeG")) {
      usage += QString::fromStdString(row);
      // UsageRows() may end a row with its own newline or leave it off, but the pane shows exactly
      // one line end per row. back() needs a row of at least one character, so a blank line has to
      // come as "\n" and not as an empty string.
      if (row.back() != '\n') usage += "\n";
    }
    QCOMPARE(Pane(), usage);
    QVERIFY(Pane().contains("Varnoke with no parameter will call VarnokeG, which is this \"gui\""));
    QCOMPARE(window_->pane().palette().color(QPalette::Base), QColor(0, 0, 0));
    QCOMPARE(window_->pane().palette().color(QPalette::Text), QColor(192, 192, 192));
    QVERIFY(QFontInfo(window_->pane().font()).fixedPitch());
    // isVisible() also asks the parents, so the checks that something does show hold only because
    // init() has already shown the window.
    QVERIFY(!window_->findChild<QProgressBar*>("progressBar")->isVisible());
    QCOMPARE(window_->status().text(), QString("Ready"));
    QVERIFY(window_->status().isVisible());
    QVERIFY(!window_->errors().isVisible());
    QCOMPARE(window_->input().placeholderText(), QString(msg::kInputLineHint));
  }

  // Run alone with a high scale factor too: the window starts within the screen.
  void windowFitsTheScreen() {
    // Sizes are in logical pixels. With a scale factor of 2, a screen 800 pixels wide has room for
    // only 400, less than the usual 668, so the window has to start smaller there.
    QSize room = window_->screen()->availableGeometry().size();
    QVERIFY2(window_->width() <= room.width() && window_->height() <= room.height(),
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(window_->width())
                            .arg(window_->height())
                            .arg(room.width())
                            .arg(room.height())));
    // The minimum has to give way as well. A minimum wider than the screen would force the window
    // past its edge whatever starting size was chosen.
    QVERIFY(window_->minimumWidth() <= window_->width());
    // Lives on the stack with the window as its parent. It is destroyed at the end of the case,
    // which takes it off the parent's list of children before the window itself goes.
    PlacementWindow placement(window_.get());
    QVERIFY2(placement.width() <= room.width() && placement.height() <= room.height(),
             qPrintable(QString("placement %1x%2").arg(placement.width()).arg(placement.height())));
  }

  void keysAndWhatTheStateAndTheOffersEnable() {
    const struct {
      const char* action;
      QKeySequence keys;
    } keys[] = {{"runBatchAction", QKeySequence("Ctrl+O")},
                {"runAgainAction", QKeySequence("F5")},
                {"stopAction", QKeySequence("Esc")},
                {"documentationAction", QKeySequence("F1")},
                {"endInputAction", QKeySequence("Ctrl+D")}};
    for (const auto& key : keys) {
      // The null check comes first and names the action, since the next line uses the pointer.
      QVERIFY2(Action(key.action) != nullptr, key.action);
      QCOMPARE(Action(key.action)->shortcut(), key.keys);
    }
    // action name, enabled: idle without offers, idle with every offer, while a batch runs
    // with every offer.
    const struct {
      const char* action;
      bool idle, offered, running;
    } cases[] = {
        {"runBatchAction", true, true, false},     {"runAgainAction", false, true, false},
        {"dryRunAction", true, true, false},       {"stopAction", false, false, true},
        {"saveLogAction", false, true, true},      {"openOutputFolderAction", false, true, true},
        {"openReportAction", false, true, true},   {"applyPatchAction", true, true, false},
        {"createPatchAction", true, true, false},  {"exitAction", true, true, true},
        {"documentationAction", true, true, true}, {"aboutAction", true, true, true},
    };
    // This first pass needs the window as init() leaves it: idle, nothing run yet and so nothing
    // offered.
    for (const auto& item : cases) QCOMPARE(Action(item.action)->isEnabled(), item.idle);
    // The offers and the state are set apart from each other, and an action can need both. Run
    // Again is off without an offer, on when idle with one, and off again while a batch runs.
    window_->ShowOffers({true, true, true, true});
    for (const auto& item : cases) QCOMPARE(Action(item.action)->isEnabled(), item.offered);
    // The offers stay set from the step before, so what is off in this pass is off because of the
    // running state. No batch really runs: the case calls the window the way the session would.
    window_->ShowState(RunState::Running, EnabledCommands(RunState::Running));
    for (const auto& item : cases) QCOMPARE(Action(item.action)->isEnabled(), item.running);
    window_->ShowState(RunState::Idle, EnabledCommands(RunState::Idle));
    window_->ShowOffers({});
    // The input line and End input only while a program takes input.
    QWidget* end_input = window_->findChild<QWidget*>("endInputButton");
    // End input exists as a button and as an action with a key. Both must follow the input line,
    // or one would stay usable with no program to receive the end of input.
    QVERIFY(!window_->input().isEnabled() && !end_input->isEnabled() &&
            !Action("endInputAction")->isEnabled());
    window_->ShowInputOpen(true);
    QVERIFY(window_->input().isEnabled() && end_input->isEnabled() &&
            Action("endInputAction")->isEnabled());
    window_->ShowInputOpen(false);
    QVERIFY(!window_->input().isEnabled());
  }

  void runBatchThroughTheDialogCancelOkThenChosen() {
    std::string batch = Batch("Print 'hello from the batch'\n");
    window_->pane().Clear();
    Answerer answerer;
    QString question;
    // These two answers go in before RunThroughMenu() adds its own. The dialogs then run: file
    // dialog cancelled, question answered with OK, file dialog again, and now the name is typed.
    answerer.Then(CancelDialog);
    answerer.Then(PressButton(QMessageBox::Ok, &question));
    RunThroughMenu(batch, answerer);
    // The QTRY macros run the event loop while they poll. That is what lets the run's output and
    // its change of state reach the window at all, so a plain sleep would not do here.
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(answerer.titles, (QStringList{"Please select the batch file.", "User Cancellation",
                                           "Please select the batch file."}));
    QCOMPARE(question, QString(msg::kAbortOperation));
    QCOMPARE(Pane(), QString("Start Batch!\nhello from the batch\n\nEnd Batch!\n"));
    // The batch file is now in the File menu; choosing it runs it again.
    QAction* recent = Action("recentAction1");
    QVERIFY(recent->isVisible());
    QCOMPARE(recent->text(), QString::fromStdString("&1 " + batch));
    window_->pane().Clear();
    // No answer is queued for this run: the recent entry already holds the path and opens no
    // dialog.
    recent->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(Pane(), QString("Start Batch!\nhello from the batch\n\nEnd Batch!\n"));
  }

  void runBatchCancelThenCancelWritesNothing() {
    QString before = Pane();
    Answerer answerer;
    answerer.Then(CancelDialog);
    answerer.Then(PressButton(QMessageBox::NoButton));  // the close button counts as Cancel
    Action("runBatchAction")->trigger();
    // No waiting is needed, because both dialogs open and close inside trigger().
    QVERIFY(answerer.Done());
    QCOMPARE(Pane(), before);
    QVERIFY(Idle());
  }

  void getPathAndGetFileAnsweredAndCancelled() {
    std::filesystem::create_directory(folder_->path() + "/game");
    folder_->Write("game/data.bin", "DATA");
    // #got stands for the last answer given: the folder when SrcPath uses it, then the chosen file
    // when the second Copy does. The copies also prove that the answers were really used. The last
    // GetFile is given up, so the Print after it must not run.
    std::string batch = Batch(
        "GetPath 'Where is the game?'\n"
        "SrcPath #got\n"
        "Copy data.bin copy.bin\n"
        "GetFile 'Which file?'\n"
        "Copy #got second.bin\n"
        "GetFile 'Another?'\n"
        "Print 'not reached'\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // The remaining answers can still be queued after the start, because the Answerer looks only
    // from its timer and this case does not return to the event loop before the wait below.
    answerer.Then(CancelDialog);                  // the folder browser
    answerer.Then(PressButton(QMessageBox::Ok));  // ask again
    answerer.Then(ChooseName(folder_->path() + "/game"));
    answerer.Then([this](QWidget* dialog) {
      // "All Files (*.*)" shows every file, those without a dot in their name too.
      auto* files = qobject_cast<QFileDialog*>(dialog);
      QVERIFY(files != nullptr);
      QCOMPARE(files->nameFilters(), QStringList{"All Files (*.*)"});
      auto* model = files->findChild<QFileSystemModel*>();
      QVERIFY(model != nullptr);
      // Taken as a pattern, "*.*" would hide a name such as Makefile. The label the user reads
      // keeps "*.*" while the list itself is filtered with "*".
      QCOMPARE(model->nameFilters(), QStringList{"*"});
      ChooseName(folder_->path() + "/game/data.bin")(dialog);
    });
    answerer.Then(CancelDialog);
    answerer.Then(PressButton(QMessageBox::Cancel));  // give the batch up
    // Waiting for Done() too means that a dialog that never came shows up as a timeout here.
    QTRY_VERIFY_WITH_TIMEOUT(Idle() && answerer.Done(), 20000);
    QCOMPARE(answerer.titles, (QStringList{"Please select the batch file.", "Where is the game?",
                                           "User Cancellation", "Where is the game?", "Which file?",
                                           "Another?", "User Cancellation"}));
    QCOMPARE(QString::fromStdString(folder_->Read("copy.bin")), QString("DATA"));
    QCOMPARE(QString::fromStdString(folder_->Read("second.bin")), QString("DATA"));
    QVERIFY(!Pane().contains("not reached"));
    // A batch the user gives up still closes with the usual last line.
    QVERIFY(Pane().endsWith("\nEnd Batch!\n"));
  }

  void theFileDialogsShowTheirColumnsAndWholeNames() {
    const std::string name = "a_rather_long_file_name_that_the_name_column_shows_whole.txt";
    folder_->Write(name, "x");
    Answerer answerer;
    // The name column's width less the name's, the columns' width less the view's.
    std::vector<std::pair<int, int>> room;
    std::vector<QFileDialog::AcceptMode> modes;
    // This answer uses plain ifs instead of QVERIFY so that it gets to reject() whatever it finds.
    // An early return would leave the dialog open and the case blocked. What it sees is collected
    // and checked after both dialogs are closed.
    auto check = [&name, &room, &modes](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      if (files != nullptr) modes.push_back(files->acceptMode());
      auto* view = files != nullptr ? files->findChild<QTreeView*>("treeView") : nullptr;
      if (view != nullptr) {
        // The file system model reads the folder in the background, so the list is empty at first
        // and the columns cannot yet be judged.
        bool listed =
            QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; });
        // Negative values make the checks at the end of the case fail instead of leaving here with
        // the dialog open.
        if (!listed) room.emplace_back(-1, -1);
        QApplication::processEvents();
        // Both numbers must be zero or more. A name column of 420 with a name 400 wide leaves 20,
        // so the name is not cut off. A view of 640 with columns of 630 in all leaves 10, so no
        // column is pushed out of sight.
        room.emplace_back(view->header()->sectionSize(0) -
                              view->fontMetrics().horizontalAdvance(QString::fromStdString(name)),
                          view->viewport()->width() - view->header()->length());
      }
      qobject_cast<QDialog*>(dialog)->reject();
    };
    answerer.Then(check);
    answerer.Then(check);
    // Called directly, without a batch. The call returns only once the answer has rejected the
    // dialog, and a rejected dialog gives no file.
    QVERIFY(!window_->ChooseFile("Which file?", {{"All Files (*.*)", "*.*"}}, folder_->path()));
    QVERIFY(!window_->ChooseSaveFile("Save as", {{"Log files (*.log *.txt)", "*.log;*.txt"}},
                                     folder_->path()));
    QVERIFY(answerer.Done());
    QCOMPARE(modes, (std::vector<QFileDialog::AcceptMode>{QFileDialog::AcceptOpen,
                                                          QFileDialog::AcceptSave}));
    QCOMPARE(room.size(), size_t{2});
    for (auto [name_room, column_room] : room) QVERIFY(name_room >= 0 && column_room >= 0);
  }

  void pauseIsAnsweredByAKeyInThePane() {
    std::string batch = Batch("Pause 'Press a key'\nPrint 'after the key'\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // Pause holds the batch in this state until a key comes, so it is a steady point at which the
    // enabled commands can be checked.
    QTRY_VERIFY_WITH_TIMEOUT(window_->session().State() == RunState::WaitingForAnswer, 20000);
    QVERIFY(Pane().endsWith("Press a key\n"));
    QVERIFY(!Action("runBatchAction")->isEnabled());
    QVERIFY(Action("stopAction")->isEnabled());
    QTest::keyClick(&window_->pane(), Qt::Key_Shift);  // a modifier alone is no key press
    QCOMPARE(window_->session().State(), RunState::WaitingForAnswer);
    QTest::keyClick(&window_->pane(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QVERIFY(Pane().endsWith("Press a key\nafter the key\n\nEnd Batch!\n"));
    QVERIFY(Action("runBatchAction")->isEnabled());
  }

  void externOutputAndTheOutputOrderInThePane() {
    folder_->Write("tool.sh", "echo tool says hi\necho tool complains >&2\n");
    // tool.sh is named without a folder, so sh finds it only when the program is started in the
    // batch file's own folder.
    std::string batch = Batch("Print 'one'\nExtern 'sh' 'tool.sh'\nPrint 'two'\n");
    window_->pane().Clear();
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    // The program's two output streams both go to the pane, and its lines stand between the
    // batch's own, in the order in which things happened.
    QCOMPARE(Pane(),
             QString("Start Batch!\none\ntool says hi\ntool complains\ntwo\n\nEnd Batch!\n"));
  }

  void stopInTheMiddleOfALongCopyLeavesTheTarget() {
    // Growing the empty file gives it a size of exactly two blocks, filled with zeros, without
    // writing the content here. Two is the least that leaves a point between blocks at which a
    // stop can be noticed.
    std::filesystem::resize_file(folder_->Write("big.bin", ""), kStopCheckBlock * 2);
    folder_->Write("target.bin", "OLD");
    std::string batch = Batch("Copy big.bin target.bin\nPrint 'not reached'\n");
    // With no interval between reports, the first block already shows progress. Otherwise the case
    // would have nothing to see while the copy is held. It has to be set before the run starts.
    window_->session().engine().options().ProgressInterval =
        std::chrono::steady_clock::duration::zero();
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // The second block waits at the gate: the copy is surely in its middle.
    QProgressBar* progress = window_->findChild<QProgressBar*>("progressBar");
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 20000);
    QVERIFY(progress->value() > 0);
    QVERIFY(Action("stopAction")->isEnabled());
    Action("stopAction")->trigger();
    // Stop goes off as soon as it is used, so the same run cannot be told to stop twice.
    QVERIFY(!Action("stopAction")->isEnabled());
    // The gate opens only after the stop was asked for. The other way round, the copy could finish
    // first and replace the target.
    platform_->Open();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    // The old content shows that the target is not touched until a copy is complete.
    QCOMPARE(QString::fromStdString(folder_->Read("target.bin")), QString("OLD"));
    QVERIFY(Pane().contains("Batch stopped by the user\n\nEnd Batch!\n"));
    QVERIFY(!Pane().contains("not reached"));
    QVERIFY(!progress->isVisible());
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder_->path())) (void)entry, ++files;
    QCOMPARE(files, size_t{3});  // batch.txt, big.bin, target.bin: no temporary file left
  }

  void closingWhileABatchRunsStopsItThenCloses() {
    std::string batch = Batch("Pause 'Press a key'\nPrint 'not reached'\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(window_->session().State() == RunState::WaitingForAnswer, 20000);
    Action("exitAction")->trigger();
    // The window does not close inside trigger(): it waits for the run to end. Idle is therefore
    // already true once the window is hidden. The object itself lives on in window_, so its pane
    // can still be read.
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), 20000);
    QVERIFY(Idle());
    QVERIFY(Pane().contains("Batch stopped by the user"));
    QVERIFY(!Pane().contains("not reached"));
  }

  void droppedBatchFileRuns() {
    std::string batch = Batch("Print 'dropped'\n");
    window_->pane().Clear();
    // Both events hold only a pointer to this data, so it must outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(batch))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the window, without a real drag. The drag has to be accepted
    // first, as a real one would deliver no drop after a refusal. No dialog opens on this path, so
    // there is no Answerer.
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(Pane(), QString("Start Batch!\ndropped\n\nEnd Batch!\n"));
  }

  void aDroppedLocalFileAfterAWebAddressRuns() {
    std::string batch = Batch("Print 'dropped among others'\n");
    window_->pane().Clear();
    QMimeData data;
    // A web address first: the local file after it is still taken.
    data.setUrls({QUrl("https://example.invalid/x.txt"),
                  QUrl::fromLocalFile(QString::fromStdString(batch))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(Pane(), QString("Start Batch!\ndropped among others\n\nEnd Batch!\n"));
    // Nothing local: not taken.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/x.txt")});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &remote, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &refused);
    QVERIFY(!refused.isAccepted());
  }

  void anInjectRunShowsItsMapInThePlacementWindow() {
    // The placement window is made only when the first map arrives.
    QVERIFY(window_->placement() == nullptr);
    platform_->Open();  // the image is written without waiting
    // Segment 000 takes $100 to $103. Dispose frees $10 up to but not including $1A, ten bytes.
    // The eight-byte text segment has no address and goes there, leaving two bytes at $18. Tail
    // needs four, does not fit, and goes to the end of the image at $200.
    folder_->Write("mod.inj",
                   "StartSeg $100\nBYTE 1, 2, 3, 4\nEndSeg\nDispose $10 $1A\n"
                   "StartSeg 'Text & <More>'\nBYTE 1, 2, 3, 4, 5, 6, 7, 8\nEndSeg\n"
                   "StartSeg Tail\nDWORD 1\nEndSeg\n");
    folder_->Write("image.bin", std::string(0x200, '\0'));
    std::string batch =
        Batch("LoadFile image.bin\nLoadInject mod.inj\nRunInject out.bin\nPause 'key'\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(window_->placement() != nullptr && window_->placement()->isVisible(),
                             20000);
    // The window shows the map without taking the keys: Pause still ends by a key in the pane.
    QTRY_VERIFY_WITH_TIMEOUT(window_->session().State() == RunState::WaitingForAnswer, 20000);
    QTest::keyClick(&window_->pane(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    // The reference stays good through the second run below, because the same placement window is
    // used again.
    PlacementView& view = window_->placement()->view();
    const PlacementPicture& picture = view.picture();
    QStringList titles;
    for (const MapBox& box : picture.Boxes) titles << QString::fromStdString(box.Title);
    // The replacement touches one entry only: "Segment 000:" appears in no other title, and
    // "Dispose 000:" does not match it.
    QCOMPARE(titles, (QStringList{"Image: Offset $0  End $200", "Segment 000: Offset $100  Size $4",
                                  "Dispose 000: Offset $10  End $1A  Size $A",
                                  "Segment 001 - Text & <More>: Offset $10  Size $8",
                                  "Unused Space: Offset $18  Size $2",
                                  "Segment 002 - Tail: Offset $200  Size $4"}
                          .replaceInStrings("Segment 000:", "Segment 000 - *Unnamed*:")));
    // The same picture went into Report.svg beside Report.txt.
    QVERIFY(folder_->Read("Report.svg").find("Text &amp; &lt;More&gt;") != std::string::npos);
    // Each box is painted where the layout puts it, in its colour; the pointer finds it.
    QImage image = view.grab().toImage();
    // The rectangles and the boxes go by the same index, which the loop below and BoxAt() depend
    // on.
    QCOMPARE(view.rects().size(), picture.Boxes.size());
    for (size_t i = 0; i < picture.Boxes.size(); ++i) {
      const MapRect& r = view.rects()[i];
      // A box drawn this narrow has no pixel that is surely its fill and not its edge or its
      // neighbour.
      if (r.Width < 3) continue;
      // Halfway across and just below the top edge: a box at X 10, Y 40 with a width of 20 is
      // tested at (20, 42).
      QPoint middle(r.X + r.Width / 2, r.Y + 2);
      QCOMPARE(view.BoxAt(middle), static_cast<int>(i));
      // rgb() sets the top byte to the opacity, so 0xFF204060 is cut to 0x204060 before it is
      // compared. The point is used as a position in the grabbed image, which fits the view's
      // coordinates at a scale factor of 1.
      QCOMPARE(image.pixelColor(middle).rgb() & 0xFFFFFF, FillColour(picture.Boxes[i].Kind));
    }
    // A second run (without the image, which went with the first batch) shows its own map in
    // the same window.
    PlacementWindow* shown = window_->placement();
    std::string again = Batch("LoadInject mod.inj\nRunInject out.bin\n");
    RunThroughMenu(again, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(window_->placement(), shown);
    // Without the image the end is set by the segments alone: segment 000 covers $100 to $103, so
    // Tail follows at $104 instead of $200.
    QCOMPARE(QString::fromStdString(view.picture().Boxes.back().Title),
             QString("Segment 002 - Tail: Offset $104  Size $4"));
  }

  void diagnosticsShowInAnotherColour() {
    window_->pane().Clear();
    window_->session().engine().front().WriteOutput("plain\n");
    Diagnostic note;
    note.Level = Severity::Note;
    note.What = PlainLine("warning");
    window_->session().engine().front().Report(note);
    // The pane gets the text through the event loop and not inside the two calls above, so the
    // case has to wait for it.
    QTRY_COMPARE_WITH_TIMEOUT(Pane(), QString("plain\nwarning\n"), 20000);
    QColor plain_colour = window_->pane().ColourAt(0, 0);
    QColor warning_colour = window_->pane().ColourAt(1, 0);
    QCOMPARE(plain_colour, QColor(192, 192, 192));
    QVERIFY(warning_colour != plain_colour);
  }

  void trimmingKeepsTheMarkerAsTheFirstLine() {
    window_->pane().Clear();
    std::string text;
    for (int i = 0; i < 10; ++i) text += "line " + std::to_string(i) + "\n";
    window_->pane().Append({TextKind::Output, text});
    ConsolePane& pane = window_->pane();
    // oldest lines taken, lines dropped in all, the first two lines shown then.
    const struct {
      uint64_t oldest, dropped;
      const char* marker;
      const char* next;
    } steps[] = {
        {3, 3, "[3 earlier lines are not shown here: File > Save Log writes the whole run]",
         "line 3"},
        {2, 5, "[5 earlier lines are not shown here: File > Save Log writes the whole run]",
         "line 5"},
        {1, 6, "[6 earlier lines are not shown here: File > Save Log writes the whole run]",
         "line 6"},
    };
    for (const auto& step : steps) {
      window_->TrimPane(step.oldest, step.dropped);
      QCOMPARE(pane.LineText(0), QString(step.marker));
      QCOMPARE(pane.LineText(1), QString(step.next));
      // The text ends with a newline, so the very last line is empty and the last one with text is
      // the second from the end.
      QCOMPARE(pane.LineText(pane.LineCount() - 2), QString("line 9"));
    }
    QCOMPARE(pane.LineCount(), 1 + 4 + 1);  // the marker, lines 6 to 9, the empty last
    // Most of the pane at once; the lines kept keep their colours.
    window_->pane().Append({TextKind::Output, "line 10\n"});
    window_->pane().Append({TextKind::Diagnostic, "a warning\n"});
    window_->pane().Append({TextKind::Output, "line 11\n"});
    window_->TrimPane(5, 11);
    QCOMPARE(pane.Text(),
             QString("[11 earlier lines are not shown here: File > Save Log writes the whole "
                     "run]\na warning\nline 11\n"));
    QCOMPARE(pane.ColourAt(1, 0), ConsolePane::kDiagnosticColour);
    QCOMPARE(pane.ColourAt(2, 0), ConsolePane::kOutputColour);
    window_->TrimPane(2, 13);
    QCOMPARE(pane.Text(),
             QString("[13 earlier lines are not shown here: File > Save Log writes the whole "
                     "run]\n"));
    // The marker is help, not the run's output: it has the diagnostics' colour.
    QVERIFY(pane.ColourAt(0, 0) != QColor(192, 192, 192));
  }

  void thePaneFollowsTheEndOnlyWhenTheViewIsThere() {
    window_->pane().Clear();
    std::string text;
    // Far more lines than the view can show, so that there is something to scroll.
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
    window_->pane().Append({TextKind::Output, text});
    QScrollBar* bar = window_->pane().verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    window_->pane().Append({TextKind::Output, "more\n"});
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(10);  // the user scrolls up to read
    window_->pane().Append({TextKind::Output, "and more\n"});
    window_->TrimPane(5, 5);
    // Neither the new text nor the trimming may pull a reader down to the end.
    QVERIFY(bar->value() < bar->maximum());
    bar->setValue(bar->maximum());
    window_->pane().Append({TextKind::Output, "at the end again\n"});
    QCOMPARE(bar->value(), bar->maximum());
    // The progress at the foot does not take the pane's last line away.
    int height = window_->pane().viewport()->height();
    window_->ShowProgress(1, 2);
    window_->ShowProgressText("1.0 of 2.0 MiB");
    // Showing a widget only asks for a new layout. These two calls carry it out, so that the
    // heights measured next are the final ones.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QVERIFY(window_->findChild<QProgressBar*>("progressBar")->isVisible());
    // The same height means that the progress shows in room that was already there and takes none
    // from the pane.
    QCOMPARE(window_->pane().viewport()->height(), height);
    QCOMPARE(bar->value(), bar->maximum());
    // Nor does the error list when it shows below the pane.
    window_->ShowDiagnosticList({{Severity::Error, "batch.txt:1", "Can't find file", "", 1}});
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QVERIFY(window_->errors().isVisible());
    // The list does take room from the pane. A lower view makes the scroll bar's maximum grow, so
    // the value has to move with it or the last lines would slip out of sight.
    QCOMPARE(bar->value(), bar->maximum());
  }

  void aDoubleClickOnThePaneGivesTheLineAndTheColumn() {
    window_->pane().Clear();
    window_->pane().Append({TextKind::Output, "first\nWrote /tmp/x/out.bin here\n"});
    std::vector<std::pair<std::string, size_t>> clicks;
    window_->pane().OnDoubleClick = [&clicks](const std::string& line, size_t column) {
      clicks.emplace_back(line, column);
      // True says that the double-click was dealt with. With false, the pane selects the word
      // instead, which a later case checks.
      return true;
    };
    // Column 8 of the second line is the "m" of "/tmp". The two extra pixels put the click inside
    // that character and not on the border with the one before.
    QTest::mouseDClick(window_->pane().viewport(), Qt::LeftButton, Qt::NoModifier,
                       window_->pane().PointAt(1, 8) + QPoint(2, 0));
    QCOMPARE(clicks.size(), size_t{1});
    QCOMPARE(clicks[0].first, std::string("Wrote /tmp/x/out.bin here"));
    QCOMPARE(clicks[0].second, size_t{8});
    // The pane's context menu: Copy, Select All, Save Log.
    QStringList items;
    // Set up before the event is sent, because the menu runs its own event loop and sendEvent()
    // returns only after the menu has closed. The call fires inside that loop, reads the items and
    // closes the menu.
    QTimer::singleShot(0, [&items] {
      QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      items = MenuItems(menu);
      menu->close();
    });
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 window_->pane().mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window_->pane().viewport(), &menu_event);
    QCOMPARE(items, (QStringList{"&Copy", "Select &All", "-", "Save &Log..."}));
  }

  void aLineWrittenInPiecesKeepsEachPiecesColour() {
    ConsolePane& pane = window_->pane();
    pane.Clear();
    const QColor out = ConsolePane::kOutputColour, warn = ConsolePane::kDiagnosticColour,
                 typed = ConsolePane::kInputColour;
    pane.Append({TextKind::Output, "ab"});
    pane.Append({TextKind::Diagnostic, "cd"});
    pane.AppendRuns({{TextKind::Output, "ef\ngh"}, {TextKind::Input, "ij\n"}});
    pane.AppendRuns({{TextKind::Diagnostic, "\nk"}, {TextKind::Output, "l\n"}});
    QCOMPARE(pane.Text(), QString("abcdef\nghij\n\nkl\n"));
    // line, column, colour.
    const struct {
      int line, column;
      QColor colour;
    } places[] = {{0, 0, out}, {0, 1, out},   {0, 2, warn},  {0, 3, warn}, {0, 4, out}, {0, 5, out},
                  {1, 0, out}, {1, 2, typed}, {1, 3, typed}, {3, 0, warn}, {3, 1, out}};
    for (const auto& place : places) {
      QVERIFY2(pane.ColourAt(place.line, place.column) == place.colour,
               qPrintable(QString("%1:%2").arg(place.line).arg(place.column)));
    }
    // The run's end colours its last line whole; lines taken off take their colours along.
    pane.ColourLastLine(ConsolePane::kFailedColour);
    // The last line with text is meant, not the empty one after the final newline. Both pieces of
    // "kl" lose their own colours.
    QCOMPARE(pane.ColourAt(3, 0), ConsolePane::kFailedColour);
    QCOMPARE(pane.ColourAt(3, 1), ConsolePane::kFailedColour);
    pane.Trim(1, 1);
    QCOMPARE(pane.Text(), QString(QString::fromStdString(DroppedLinesText(1)) + "\nghij\n\nkl\n"));
    QCOMPARE(pane.ColourAt(1, 0), out);
    QCOMPARE(pane.ColourAt(1, 2), typed);
    QCOMPARE(pane.ColourAt(3, 1), ConsolePane::kFailedColour);
    // An unfinished line taken off with the others: the next piece starts a line of its own.
    pane.Append({TextKind::Diagnostic, "open"});
    // Above the open line stand "ghij", an empty line and "kl", so four go and make five in all
    // with the one before. What stays is the marker and an empty line for the next piece.
    pane.Trim(4, 5);
    QCOMPARE(pane.LineCount(), 2);
    pane.Append({TextKind::Output, "new\n"});
    QCOMPARE(pane.LineText(1), QString("new"));
    QCOMPARE(pane.ColourAt(1, 0), out);
  }

  void theMouseAndTheKeysSelectAcrossLinesAndCopy() {
    ConsolePane& pane = window_->pane();
    pane.Clear();
    pane.Append({TextKind::Output, "first line\nsecond line\n"});
    pane.Append({TextKind::Diagnostic, "third\n"});
    QApplication::clipboard()->clear();
    QVERIFY(!pane.HasSelection());
    // A drag from the first line's second word into the third line.
    QWidget* view = pane.viewport();
    // Column 6 is the "l" of "line". One pixel further right lies inside the character, so the
    // position does not depend on how a border is rounded.
    QPoint from = pane.PointAt(0, 6) + QPoint(1, 0);
    QPoint to = pane.PointAt(2, 3) + QPoint(1, 0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    // Built by hand so that it says which button is held: in a move, no button changes (NoButton)
    // while the left one is still down.
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), QPointF(view->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(pane.SelectedText(), QString("line\nsecond line\nthi"));
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("line\nsecond line\nthi"));
    // The keys carry the selection on, over line ends both ways, and a move alone ends it.
    QTest::keyClick(&pane, Qt::Key_Down, Qt::ShiftModifier);
    // Down from column 3 of "third" reaches the empty last line, whose only column is 0, so the
    // rest of the line and its newline come in.
    QCOMPARE(pane.SelectedText(), QString("line\nsecond line\nthird\n"));
    QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
    // The first step back gives up the newline, the second the "d".
    QCOMPARE(pane.SelectedText(), QString("line\nsecond line\nthir"));
    QTest::keyClick(&pane, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
    // Home takes the moving end to the start of the third line, and one step further left crosses
    // the newline before it.
    QCOMPARE(pane.SelectedText(), QString("line\nsecond line"));
    QTest::keyClick(&pane, Qt::Key_Right);
    QVERIFY(!pane.HasSelection());
    // Read-only: a key typed changes nothing.
    QString before = pane.Text();
    QTest::keyClicks(&pane, "xy");
    QTest::keyClick(&pane, Qt::Key_Backspace);
    QCOMPARE(pane.Text(), before);
    // Select All, then Copy in the context menu.
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(pane.SelectedText(), QString("first line\nsecond line\nthird\n"));
    QApplication::clipboard()->clear();
    // As with the other context menu, this has to be queued before the event that opens it.
    // Triggering the action does not close the menu, so it is closed as well.
    QTimer::singleShot(0, [] {
      QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
      auto* copy = QApplication::activePopupWidget()->findChild<QAction*>("paneCopyAction");
      QVERIFY(copy != nullptr && copy->isEnabled());
      copy->trigger();
      QApplication::activePopupWidget()->close();
    });
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 pane.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &menu_event);
    QCOMPARE(QApplication::clipboard()->text(), QString("first line\nsecond line\nthird\n"));
    // A double-click that opens nothing selects the word.
    pane.OnDoubleClick = [](const std::string&, size_t) { return false; };
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, pane.PointAt(1, 2));
    QCOMPARE(pane.SelectedText(), QString("second"));
    // A new pane's text: no selection is left over.
    pane.Clear();
    QVERIFY(!pane.HasSelection());
    QCOMPARE(pane.Text(), QString());
  }

  void thePanePaintsItsLinesInTheirColoursAndTheSelection() {
    ConsolePane& pane = window_->pane();
    pane.Clear();
    // The same letters in all three lines, so that only the colour can make one line's painting
    // differ from another's.
    pane.Append({TextKind::Output, "HHHHHHHH\n"});
    pane.Append({TextKind::Diagnostic, "HHHHHHHH\n"});
    pane.Append({TextKind::Output, "HHHHHHHH\n"});
    pane.ColourLastLine(ConsolePane::kFinishedColour);
    // Unscrolled, the lines stand in the grabbed image where PointAt() says they are.
    QCOMPARE(pane.verticalScrollBar()->value(), 0);
    // How near a line's painting comes to a colour (0 when a pixel has it).
    auto nearest = [&pane](const QImage& image, int line, const QColor& colour) {
      // PointAt() gives a point at the middle of the line's height, so half the height is taken
      // off to reach its top. With y at 30 and a height of 20, rows 20 to 39 are searched.
      int from = pane.PointAt(line, 0).y() - pane.fontMetrics().height() / 2;
      // The largest distance there can be, 765, which is white against black.
      int best = 3 * 255;
      for (int y = std::max(0, from); y < from + pane.fontMetrics().height(); ++y) {
        for (int x = 0; x < pane.PointAt(line, 8).x(); ++x) {
          QColor pixel = image.pixelColor(x, y);
          // The distance is the sum over the three channels: (250, 0, 0) against (240, 10, 0) is
          // 10 + 10 + 0 = 20.
          best = std::min(best, std::abs(pixel.red() - colour.red()) +
                                    std::abs(pixel.green() - colour.green()) +
                                    std::abs(pixel.blue() - colour.blue()));
        }
      }
      return best;
    };
    QImage image = pane.viewport()->grab().toImage();
    const struct {
      int line;
      QColor colour;
    } lines[] = {{0, ConsolePane::kOutputColour},
                 {1, ConsolePane::kDiagnosticColour},
                 {2, ConsolePane::kFinishedColour}};
    for (const auto& line : lines) {
      // Smoothed letters may hold no pixel of the exact colour, so a distance below 40 counts as a
      // match. The other lines' colours must stay at 40 or more, or the test could not tell the
      // lines apart.
      QVERIFY2(nearest(image, line.line, line.colour) < 40, qPrintable(QString::number(line.line)));
      for (const auto& other : lines) {
        if (other.line != line.line) QVERIFY(nearest(image, line.line, other.colour) >= 40);
      }
    }
    // The selection shows in the highlight's colour; the lines not selected do not.
    pane.SelectAll();
    QTest::keyClick(&pane, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_Up, Qt::ShiftModifier);
    image = pane.viewport()->grab().toImage();
    QColor highlight = pane.palette().color(QPalette::Highlight);
    // The highlight fills the background evenly, so an exact match can be asked for here, unlike
    // with letters.
    QCOMPARE(nearest(image, 0, highlight), 0);
    QVERIFY(nearest(image, 1, highlight) > 0);
    QVERIFY(nearest(image, 2, highlight) > 0);
  }

  void thePaneKeepsTheLinesReadInViewWhileItIsTrimmed() {
    ConsolePane& pane = window_->pane();
    pane.Clear();
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
    pane.Append({TextKind::Output, text});
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(100);  // the user scrolls up to read
    // lines taken off, dropped in all, the top line shown then.
    const struct {
      uint64_t oldest, dropped;
      const char* top;
    } steps[] = {{50, 50, "line 100"}, {10, 60, "line 100"}, {60, 120, "line 120"}};
    for (const auto& step : steps) {
      pane.Append({TextKind::Output, "more\n"});
      pane.Trim(step.oldest, step.dropped);
      QCOMPARE(pane.LineText(bar->value()), QString(step.top));
      QVERIFY(!pane.AtEnd());
    }
    // Back at the end, the view follows it again.
    bar->setValue(bar->maximum());
    pane.Append({TextKind::Output, "the end\n"});
    QVERIFY(pane.AtEnd());
    QCOMPARE(pane.LineText(bar->value() + bar->pageStep() - 1), QString());
    QCOMPARE(pane.LineText(bar->value() + bar->pageStep() - 2), QString("the end"));
  }

  void theErrorListShowsTheRowsAndOpensTheOneDoubleClicked() {
    QVERIFY(!window_->errors().isVisible());
    // In each row: severity, place as shown, message, path and line number. The list puts the
    // severity as a word in front of the message.
    window_->ShowDiagnosticList({{Severity::Warning, "batch.txt:2", "Value too wide", "/b.txt", 2},
                                 {Severity::Error, "batch.txt:3", "Can't find file", "/b.txt", 3}});
    QTreeWidget& errors = window_->errors();
    QApplication::sendPostedEvents();  // laid out, so that its rows are where they show
    QVERIFY(errors.isVisible());
    QCOMPARE(errors.headerItem()->text(0), QString("Place"));
    QCOMPARE(errors.headerItem()->text(1), QString("Message"));
    QCOMPARE(errors.topLevelItemCount(), 2);
    QCOMPARE(errors.topLevelItem(0)->text(0), QString("batch.txt:2"));
    QCOMPARE(errors.topLevelItem(0)->text(1), QString("warning: Value too wide"));
    QCOMPARE(errors.topLevelItem(1)->text(1), QString("error: Can't find file"));
    QRect row = errors.visualItemRect(errors.topLevelItem(1));
    // As the mouse does it: a press, then the double-click on the same row.
    QTest::mouseClick(errors.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(errors.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // Exactly one entry, counted from 0. The single click before the double-click must open
    // nothing.
    QCOMPARE(window_->diagnostic_rows, std::vector<size_t>{1});
    window_->ShowDiagnosticList({});
    QVERIFY(!errors.isVisible());
  }

  void theStatusLineAndTheLastLineColour() {
    window_->pane().Clear();
    window_->pane().Append({TextKind::Output, "Start Batch!\n\nEnd Batch!\n"});
    auto last_colour = [this] {
      // The line before the empty last one, which here is "End Batch!".
      return window_->pane().ColourAt(window_->pane().LineCount() - 2, 0);
    };
    window_->ShowResult({RunOutcome::Running, "Running batch.txt", 0});
    QCOMPARE(window_->status().text(), QString("Running batch.txt"));
    // A run still going leaves the colour as it was. Only a result that ends the run colours the
    // last line.
    QCOMPARE(last_colour(), QColor(192, 192, 192));
    window_->ShowResult({RunOutcome::Finished, "Finished", 0});
    QCOMPARE(window_->status().text(), QString("Finished"));
    QColor finished = last_colour();
    // Only the hue is tested, as clearly more green than red, so the exact shade may change
    // without breaking this case.
    QVERIFY(finished.green() > 150 && finished.red() < 150);
    // A second run's text is added so that the failure colours a new last line and not the green
    // one.
    window_->pane().Append({TextKind::Output, "Start Batch!\n\nEnd Batch!\n"});
    window_->ShowResult({RunOutcome::Failed, "Stopped - Can't find file (exit status 1)", 1});
    QColor failed = last_colour();
    QVERIFY(failed.red() > 150 && failed.green() < 150);
  }

  void aFinishedAndAFailedBatchInTheStatusLineThePaneAndTheErrorList() {
    folder_->Write("in.bin", "DATA");
    // The last line with text.
    auto last_line = [this] {
      int line = window_->pane().LineCount() - 1;
      while (line > 0 && window_->pane().LineText(line).isEmpty()) --line;
      return line;
    };
    // batch, the status line's start, finished (green) or not (red), error rows.
    const struct {
      // The failing batch must stay last: the checks after the loop look at its row in the error
      // list. Its missing file is named on the second line of the batch, which gives "batch.txt:2"
      // there.
      const char* batch;
      const char* status;
      bool finished;
      int rows;
    } cases[] = {
        {"Copy in.bin out.bin\n", "Finished", true, 0},
        {"Print 'one'\nCopy missing.bin out.bin\nPrint 'not reached'\n", "Stopped at ", false, 1},
    };
    for (const auto& item : cases) {
      // A new Answerer for each pass, so that no answer and no timer is carried over from the
      // batch before.
      Answerer answerer;
      RunThroughMenu(Batch(item.batch), answerer);
      QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
      QVERIFY2(window_->status().text().startsWith(item.status),
               qPrintable(window_->status().text()));
      QCOMPARE(window_->pane().LineText(last_line()), QString("End Batch!"));
      QColor colour = window_->pane().ColourAt(last_line(), 0);
      QCOMPARE(colour, item.finished ? ConsolePane::kFinishedColour : ConsolePane::kFailedColour);
      QCOMPARE(window_->errors().topLevelItemCount(), item.rows);
      QCOMPARE(window_->errors().isVisible(), item.rows > 0);
    }
    // The failure's row: its place and its message; a double-click opens it.
    QTreeWidget& errors = window_->errors();
    QVERIFY2(errors.topLevelItem(0)->text(0).endsWith("batch.txt:2"),
             qPrintable(errors.topLevelItem(0)->text(0)));
    QVERIFY(errors.topLevelItem(0)->text(1).startsWith("error: "));
    QVERIFY(window_->status().text().contains("(exit status"));
    QApplication::sendPostedEvents();
    QRect row = errors.visualItemRect(errors.topLevelItem(0));
    QTest::mouseClick(errors.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(errors.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QCOMPARE(window_->diagnostic_rows, std::vector<size_t>{0});
    // Run Again is offered now, and F5 runs the failing batch again.
    QVERIFY(Action("runAgainAction")->isEnabled());
    QVERIFY(Action("saveLogAction")->isEnabled());
  }

  void aProgramAnsweredThroughTheInputLine() {
    // The scripts in files: a batch's quotes and its ';' are not the shell's.
    folder_->Write("ask.sh", "printf 'Overwrite? (y/n) '\nread a\necho \"answer=[$a]\"\n");
    folder_->Write("cat.sh", "cat\necho 'cat ended'\n");
    std::string batch = Batch("Extern sh ask.sh\nExtern sh cat.sh\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // The prompt has no newline. It still has to show at once, since the program writes nothing
    // more until it is answered.
    QTRY_VERIFY_WITH_TIMEOUT(window_->input().isEnabled() && Pane().endsWith("(y/n) "), 20000);
    QVERIFY(window_->findChild<QWidget*>("endInputButton")->isEnabled());
    window_->input().setFocus();
    QTest::keyClicks(&window_->input(), "y");
    QTest::keyClick(&window_->input(), Qt::Key_Return);
    QCOMPARE(window_->input().text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(Pane().contains("answer=[y]\n"), 20000);
    // What was typed shows in the pane in a colour of its own.
    ConsolePane& pane = window_->pane();
    int asked = 0;
    while (asked < pane.LineCount() && !pane.LineText(asked).startsWith("Overwrite? (y/n) ")) {
      ++asked;
    }
    QCOMPARE(pane.LineText(asked), QString("Overwrite? (y/n) y"));
    // The prompt is 17 characters long with its closing space, so column 16 is its last and column
    // 17 is the typed "y".
    QCOMPARE(pane.ColourAt(asked, 16), ConsolePane::kOutputColour);
    QCOMPARE(pane.ColourAt(asked, 17), ConsolePane::kInputColour);
    // The second program reads to the end of its input: Ctrl+D ends it.
    QTRY_VERIFY_WITH_TIMEOUT(
        window_->input().isEnabled() && !Idle() && Pane().contains("answer=[y]\n"), 20000);
    QTest::keyClicks(&window_->input(), "hello");
    QTest::keyClick(&window_->input(), Qt::Key_Return);
    // cat writes the line back as soon as it has read it, before its input has ended.
    QTRY_VERIFY_WITH_TIMEOUT(Pane().count("hello\n") == 2, 20000);  // typed, then cat's
    // Qt gives a shortcut's key to its action only in an active window, and the batch dialog had
    // taken the activation.
    Activate();
    window_->input().setFocus();
    QTest::keyClick(&window_->input(), Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QVERIFY(Pane().contains("cat ended\n"));
    QVERIFY(!window_->input().isEnabled());
    QCOMPARE(window_->status().text(), QString("Finished"));
  }

  void stopEndsAWaitingProgramAndLeavesTheTarget() {
    folder_->Write("in.bin", "NEW");
    folder_->Write("target.bin", "OLD");
    std::string batch = Batch("Extern sleep 20\nCopy in.bin target.bin\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // The input line opens only while a program takes input, so this shows that sleep has started
    // and Copy has not yet had its turn.
    QTRY_VERIFY_WITH_TIMEOUT(window_->input().isEnabled(), 20000);  // the program runs
    Activate();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // Well before the program's own end: the stop ended it.
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 15000);
    QCOMPARE(QString::fromStdString(folder_->Read("target.bin")), QString("OLD"));
    QCOMPARE(window_->status().text(), QString(msg::kStatusStoppedByUser));
    QVERIFY(!window_->input().isEnabled());
  }

  void aFloodOfLinesKeepsThePaneBoundedAndTheWindowAnswering() {
    std::string batch = Batch("Extern seq 1 1000000\n");
    // The worst gap between two ticks of a timer on the window thread during the run.
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      qint64 now = clock.elapsed();
      // Ticks at 10, 20 and 95 ms give a worst gap of 75. The first gap is counted from the start
      // of the clock. The result is only reported at the end and decides nothing, as it depends on
      // the machine.
      worst = std::max(worst, now - last);
      last = now;
    });
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // Started after the batch was chosen, so that the time in the dialog does not count.
    clock.start();
    ticks.start();
    // Kept under the five minutes that QtTest allows one test function by default, so a slow run
    // fails here with a proper message.
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 280000);
    qint64 took = clock.elapsed();
    ticks.stop();
    ConsolePane& pane = window_->pane();
    // The two lines over the limit are the marker on top and the empty line after the last
    // newline.
    QVERIFY2(static_cast<uint64_t>(pane.LineCount()) <= kPaneLineLimit + 2,
             qPrintable(QString::number(pane.LineCount())));
    QVERIFY(pane.LineText(0).startsWith("["));
    QVERIFY(pane.LineText(0).contains("earlier lines are not shown here"));
    QVERIFY(Pane().endsWith("999999\n1000000\n\nEnd Batch!\n"));
    QCOMPARE(window_->status().text(), QString("Finished"));
    qInfo("flood of 1000000 lines: %lld ms, worst gap between 10 ms ticks %lld ms, %d lines shown",
          took, worst, pane.LineCount());
  }

  void aMessageAndAProgramStartedForTheCore() {
    Answerer answerer;
    QString text;
    answerer.Then(PressButton(QMessageBox::Ok, &text));
    window_->ShowMessage("Patch applied: out.bin", "Apply Patch");
    QVERIFY(answerer.Done());
    QCOMPARE(answerer.titles, QStringList{"Apply Patch"});
    QCOMPARE(text, QString("Patch applied: out.bin"));
    // The window's own StartProgram (the recording one stands in elsewhere): not waited for.
    std::string mark = folder_->path() + "/started.txt";
    // With "sh -c", the first argument after the script becomes $0. The path is passed that way
    // and not pasted into the script, so the shell does not split or interpret it.
    QVERIFY(window_->MainWindow::StartProgram({"sh", "-c", "echo started > \"$0\"", mark}));
    // A new QFileInfo for each look, since one object may keep the old size. The size is tested
    // and not mere existence, because the shell creates the file before echo writes to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QString::fromStdString(mark)).size() > 0, 20000);
    QCOMPARE(QString::fromStdString(folder_->Read("started.txt")), QString("started\n"));
    // With no arguments there is no program to name, and a name that does not exist cannot be
    // started. Both have to come back as false.
    QVERIFY(!window_->MainWindow::StartProgram({}));
    QVERIFY(!window_->MainWindow::StartProgram({folder_->path() + "/no-such-program"}));
  }

  void helpAboutAndMissingDocumentation() {
    Answerer answerer;
    QString about;
    answerer.Then(PressButton(QMessageBox::Ok, &about));
    Action("aboutAction")->trigger();
    QCOMPARE(answerer.titles, QStringList{"About Varnoke"});
    // The name, the build's version, the authors; no web address, since there is none.
    QCOMPARE(about.split('\n'),
             (QStringList{"Varnoke Data Extractor/Injector", "Version " VARNOKE_VERSION,
                          "Written by the Varnoke developers"}));
    // Run from the build tree, Help > Documentation finds the source tree's manual.
    Action("documentationAction")->trigger();
    // Exactly one path: the manual was handed to the system once, and no message box came up, for
    // which no answer is queued.
    QCOMPARE(window_->opened,
             std::vector<std::string>{
                 QDir::cleanPath(VARNOKE_SOURCE_DIR "/docs/Varnoke.html").toStdString()});
    std::vector<std::string> folders = window_->DocumentationFolders();
    // The program's own folder is searched first, so a manual installed beside it wins over one
    // found elsewhere.
    QCOMPARE(QString::fromStdString(folders.front()), QCoreApplication::applicationDirPath());
    // Where no folder holds it, a message names the folders.
    QString missing;
    answerer.Then(PressButton(QMessageBox::Ok, &missing));
    // The folders are passed in here, so the search can be pointed at the scratch folder, which
    // holds no manual.
    window_->ShowDocumentation({folder_->path()});
    QVERIFY(missing.startsWith(msg::kDocumentationMissing));
    QVERIFY(missing.contains(QString::fromStdString(folder_->path())));
  }
};

}  // namespace varnoke::gui

// The macro makes the QApplication before the test object, as widgets need one. The moc file is
// included below because a Q_OBJECT class declared in a source file needs its generated code in
// that same file.
QTEST_MAIN(varnoke::gui::QtWindowTest)
#include "qt_window_test.moc"
