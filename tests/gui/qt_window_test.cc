// VarnokeG's Qt window on the offscreen platform: the test answers the dialogs the way a user
// would (a timer looks for the modal dialog, fills it in and presses its button).
#include <deque>
#include <filesystem>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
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
  Answerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  bool Done() const { return answers_.empty(); }
  QStringList titles;

 private:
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
  return [name](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    QVERIFY(files != nullptr);
    auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit != nullptr);
    edit->setText(QString::fromStdString(name));
    static_cast<QDialog*>(files)->accept();  // as the Open button does
  };
}

void CancelDialog(QWidget* dialog) {
  QVERIFY(qobject_cast<QFileDialog*>(dialog) != nullptr);
  qobject_cast<QDialog*>(dialog)->reject();
}

// Presses a button of the message box; NoButton closes it with its close button instead.
Answerer::Answer PressButton(QMessageBox::StandardButton which, QString* text = nullptr) {
  return [which, text](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box != nullptr);
    if (text != nullptr) *text = box->text();
    if (which == QMessageBox::NoButton) {
      box->close();
    } else {
      box->button(which)->click();
    }
  };
}

}  // namespace

class QtWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testing::ScratchFolder> folder_;
  std::unique_ptr<testing::GatedPlatform> platform_;
  std::unique_ptr<MainWindow> window_;

  QString Pane() const { return window_->pane().toPlainText(); }
  QAction* Action(const char* name) const { return window_->findChild<QAction*>(name); }
  bool Idle() const { return window_->session().State() == RunState::Idle; }
  // Runs a batch file through File > Run Batch, the dialog answered by typing its path.
  void RunThroughMenu(const std::string& batch, Answerer& answerer) {
    answerer.Then(ChooseName(batch));
    Action("runBatchAction")->trigger();
  }
  std::string Batch(const std::string& text) { return folder_->Write("batch.txt", text); }

 private slots:
  void init() {
    folder_ = std::make_unique<testing::ScratchFolder>();
    platform_ = std::make_unique<testing::GatedPlatform>();
    window_ = std::make_unique<MainWindow>(*platform_);
    window_->show();
    window_->session().ShowUsage("Varnoke", "VarnokeG");
  }
  void cleanup() {
    window_.reset();
    platform_.reset();
    folder_.reset();
  }

  void windowIsFixedWithTheMenusAndTheUsageText() {
    QCOMPARE(window_->width(), 668);
    QCOMPARE(window_->height(), window_->menuBar()->sizeHint().height() + 331);
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->windowTitle(), QString("Varnoke v11.02.24"));
    QStringList file_items;
    for (QAction* action : window_->findChild<QMenu*>("fileMenu")->actions()) {
      if (action->isVisible()) file_items << (action->isSeparator() ? "-" : action->text());
    }
    QCOMPARE(file_items, (QStringList{"&Run &Batch", "&Stop", "-", "&Exit"}));
    QStringList help_items;
    for (QAction* action : window_->findChild<QMenu*>("helpMenu")->actions()) {
      help_items << (action->isSeparator() ? "-" : action->text());
    }
    QCOMPARE(help_items, (QStringList{"&Documentation", "-", "&About"}));
    QString usage;
    for (const std::string& row : UsageRows("Varnoke", "VarnokeG")) {
      usage += QString::fromStdString(row);
      if (row.back() != '\n') usage += "\n";
    }
    QCOMPARE(Pane(), usage);
    QVERIFY(Pane().contains("Varnoke with no parameter will call VarnokeG, which is this \"gui\""));
    QVERIFY(window_->pane().isReadOnly());
    QVERIFY(window_->pane().textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(window_->pane().palette().color(QPalette::Base), QColor(0, 0, 0));
    QCOMPARE(window_->pane().palette().color(QPalette::Text), QColor(192, 192, 192));
    QVERIFY(QFontInfo(window_->pane().font()).fixedPitch());
    QVERIFY(Action("runBatchAction")->isEnabled());
    QVERIFY(!Action("stopAction")->isEnabled());
    QVERIFY(!window_->statusBar()->isVisible());
  }

  void runBatchThroughTheDialogCancelOkThenChosen() {
    std::string batch = Batch("Print 'hello from the batch'\n");
    window_->pane().clear();
    Answerer answerer;
    QString question;
    answerer.Then(CancelDialog);
    answerer.Then(PressButton(QMessageBox::Ok, &question));
    RunThroughMenu(batch, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(answerer.titles, (QStringList{"Please select the batch file.", "User Cancellation",
                                           "Please select the batch file."}));
    QCOMPARE(question, QString(msg::kAbortOperation));
    QCOMPARE(Pane(), QString("Start Batch!\nhello from the batch\n\nEnd Batch!\n"));
    // The batch file is now in the File menu; choosing it runs it again.
    QAction* recent = Action("recentAction1");
    QVERIFY(recent->isVisible());
    QCOMPARE(recent->text(), QString::fromStdString("&1 " + batch));
    window_->pane().clear();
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
    QVERIFY(answerer.Done());
    QCOMPARE(Pane(), before);
    QVERIFY(Idle());
  }

  void getPathAndGetFileAnsweredAndCancelled() {
    std::filesystem::create_directory(folder_->path() + "/game");
    folder_->Write("game/data.bin", "DATA");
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
      QCOMPARE(model->nameFilters(), QStringList{"*"});
      ChooseName(folder_->path() + "/game/data.bin")(dialog);
    });
    answerer.Then(CancelDialog);
    answerer.Then(PressButton(QMessageBox::Cancel));  // give the batch up
    QTRY_VERIFY_WITH_TIMEOUT(Idle() && answerer.Done(), 20000);
    QCOMPARE(answerer.titles, (QStringList{"Please select the batch file.", "Where is the game?",
                                           "User Cancellation", "Where is the game?", "Which file?",
                                           "Another?", "User Cancellation"}));
    QCOMPARE(QString::fromStdString(folder_->Read("copy.bin")), QString("DATA"));
    QCOMPARE(QString::fromStdString(folder_->Read("second.bin")), QString("DATA"));
    QVERIFY(!Pane().contains("not reached"));
    QVERIFY(Pane().endsWith("\nEnd Batch!\n"));
  }

  void pauseIsAnsweredByAKeyInThePane() {
    std::string batch = Batch("Pause 'Press a key'\nPrint 'after the key'\n");
    Answerer answerer;
    RunThroughMenu(batch, answerer);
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
    std::string batch = Batch("Print 'one'\nExtern 'sh' 'tool.sh'\nPrint 'two'\n");
    window_->pane().clear();
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(Pane(),
             QString("Start Batch!\none\ntool says hi\ntool complains\ntwo\n\nEnd Batch!\n"));
  }

  void stopInTheMiddleOfALongCopyLeavesTheTarget() {
    std::filesystem::resize_file(folder_->Write("big.bin", ""), kStopCheckBlock * 2);
    folder_->Write("target.bin", "OLD");
    std::string batch = Batch("Copy big.bin target.bin\nPrint 'not reached'\n");
    window_->session().engine().options().ProgressInterval =
        std::chrono::steady_clock::duration::zero();
    Answerer answerer;
    RunThroughMenu(batch, answerer);
    // The second block waits at the gate: the copy is surely in its middle.
    QTRY_VERIFY_WITH_TIMEOUT(window_->statusBar()->isVisible(), 20000);
    QVERIFY(window_->findChild<QProgressBar*>("progressBar")->value() > 0);
    QVERIFY(Action("stopAction")->isEnabled());
    Action("stopAction")->trigger();
    QVERIFY(!Action("stopAction")->isEnabled());
    platform_->Open();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(QString::fromStdString(folder_->Read("target.bin")), QString("OLD"));
    QVERIFY(Pane().contains("Batch stopped by the user\n\nEnd Batch!\n"));
    QVERIFY(!Pane().contains("not reached"));
    QVERIFY(!window_->statusBar()->isVisible());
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
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), 20000);
    QVERIFY(Idle());
    QVERIFY(Pane().contains("Batch stopped by the user"));
    QVERIFY(!Pane().contains("not reached"));
  }

  void droppedBatchFileRuns() {
    std::string batch = Batch("Print 'dropped'\n");
    window_->pane().clear();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(batch))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(Pane(), QString("Start Batch!\ndropped\n\nEnd Batch!\n"));
  }

  void anInjectRunShowsItsMapInThePlacementWindow() {
    QVERIFY(window_->placement() == nullptr);
    platform_->Open();  // the image is written without waiting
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
    PlacementView& view = window_->placement()->view();
    const PlacementPicture& picture = view.picture();
    QStringList titles;
    for (const MapBox& box : picture.Boxes) titles << QString::fromStdString(box.Title);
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
    QCOMPARE(view.rects().size(), picture.Boxes.size());
    for (size_t i = 0; i < picture.Boxes.size(); ++i) {
      const MapRect& r = view.rects()[i];
      if (r.Width < 3) continue;
      QPoint middle(r.X + r.Width / 2, r.Y + 2);
      QCOMPARE(view.BoxAt(middle), static_cast<int>(i));
      QCOMPARE(image.pixelColor(middle).rgb() & 0xFFFFFF, FillColour(picture.Boxes[i].Kind));
    }
    // A second run (without the image, which went with the first batch) shows its own map in
    // the same window.
    PlacementWindow* shown = window_->placement();
    std::string again = Batch("LoadInject mod.inj\nRunInject out.bin\n");
    RunThroughMenu(again, answerer);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    QCOMPARE(window_->placement(), shown);
    QCOMPARE(QString::fromStdString(view.picture().Boxes.back().Title),
             QString("Segment 002 - Tail: Offset $104  Size $4"));
  }

  void diagnosticsShowInAnotherColour() {
    window_->pane().clear();
    window_->session().engine().front().WriteOutput("plain\n");
    Diagnostic note;
    note.Level = Severity::Note;
    note.What = PlainLine("warning");
    window_->session().engine().front().Report(note);
    QTRY_COMPARE_WITH_TIMEOUT(Pane(), QString("plain\nwarning\n"), 20000);
    QTextBlock plain = window_->pane().document()->findBlockByNumber(0);
    QTextBlock warning = window_->pane().document()->findBlockByNumber(1);
    QColor plain_colour = plain.begin().fragment().charFormat().foreground().color();
    QColor warning_colour = warning.begin().fragment().charFormat().foreground().color();
    QCOMPARE(plain_colour, QColor(192, 192, 192));
    QVERIFY(warning_colour != plain_colour);
  }

  void paneKeepsTheLastHundredThousandLines() {
    window_->pane().clear();
    std::string text;
    for (int i = 0; i < 100010; ++i) text += "line " + std::to_string(i) + "\n";
    window_->pane().Append({TextKind::Output, text});
    QTextDocument* document = window_->pane().document();
    QCOMPARE(document->blockCount(), 100000);
    QCOMPARE(document->firstBlock().text(), QString("line 11"));
    QCOMPARE(document->lastBlock().previous().text(), QString("line 100009"));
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
    // No manual beside the test program, in the documentation folder or the working folder.
    QString missing;
    answerer.Then(PressButton(QMessageBox::Ok, &missing));
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/Varnoke.html") &&
        !QFileInfo::exists(QDir::currentPath() + "/Varnoke.html")) {
      Action("documentationAction")->trigger();
      QVERIFY(missing.startsWith(msg::kDocumentationMissing));
      QVERIFY(missing.contains(QCoreApplication::applicationDirPath()));
    }
  }
};

}  // namespace varnoke::gui

QTEST_MAIN(varnoke::gui::QtWindowTest)
#include "qt_window_test.moc"
