// The window's side of the GUI without a window: Run Batch with its question, a batch on its
// own thread with its prompts answered by the window thread, the run state and the menu through
// a run, stop, close, progress and diagnostics.
#include "gui/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/diagnostic.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "fake_window.h"
#include "gated_platform.h"
#include "scratch_folder.h"

namespace varnoke::gui {
namespace {

using testing::FakeWindow;
using testing::ScratchFolder;
using testing::TaskQueue;

class SessionTest : public ::testing::Test {
 protected:
  // Runs the window thread until the batch has ended.
  void RunToIdle() {
    ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::Idle; }))
        << "the batch did not end; pane: " << window.text;
  }

  ScratchFolder folder;
  TaskQueue queue;
  FakeWindow window;
  testing::GatedPlatform platform;
  Session session{window, platform, queue.MakePoster()};
};

const std::string kAbortRunQuestion = std::string("question:User Cancellation|") + msg::kAbortOperation;
const std::string kAbortBatchQuestion =
    std::string("question:User Cancellation|") + msg::kAbortQuestion;

TEST_F(SessionTest, RunBatchCancelThenOkAsksAgainThenRunsTheChosenFile) {
  std::string batch = folder.Write("b.txt", "Print 'hello'\n");
  window.files = {std::nullopt, batch};
  window.oks = {true};
  session.RunBatchCommand();
  RunToIdle();
  EXPECT_EQ(window.asked,
            (std::vector<std::string>{std::string("file:") + msg::kBatchFileTitle, kAbortRunQuestion,
                                      std::string("file:") + msg::kBatchFileTitle}));
  ASSERT_EQ(window.last_filter.size(), 2u);
  EXPECT_EQ(window.last_filter[0].Display, "TXT Files (*.txt)");
  EXPECT_EQ(window.last_filter[0].Pattern, "*.txt");
  EXPECT_EQ(window.last_filter[1].Display, "All Files (*.*)");
  EXPECT_EQ(window.last_filter[1].Pattern, "*.*");
  EXPECT_EQ(window.text, "Start Batch!\nhello\n\nEnd Batch!\n");
  EXPECT_EQ(window.recent, (std::vector<std::string>{batch}));
}

TEST_F(SessionTest, RunBatchCancelThenCancelWritesNothing) {
  window.files = {std::nullopt};
  window.oks = {false};
  session.RunBatchCommand();
  EXPECT_EQ(window.asked,
            (std::vector<std::string>{std::string("file:") + msg::kBatchFileTitle, kAbortRunQuestion}));
  EXPECT_EQ(window.text, "");
  EXPECT_TRUE(window.states.empty());
  EXPECT_EQ(session.State(), RunState::Idle);
}

TEST_F(SessionTest, AFailedBatchStillEndsWithEndBatch) {
  std::string missing = folder.path() + "/missing.txt";
  ASSERT_TRUE(session.StartBatch(missing));
  RunToIdle();
  EXPECT_EQ(window.output,
            "Start Batch!\nCan't find Batch file \"" + missing + "\"\n\nEnd Batch!\n");
  // The engine's help for people (why the file could not be read) is marked as a diagnostic.
  EXPECT_NE(window.diagnostics.find(missing), std::string::npos) << window.diagnostics;
}

// The window gets each error as a record with its place, for listing; a new run starts a new
// list.
TEST_F(SessionTest, TheRunsDiagnosticsReachTheWindowWithTheirPlaces) {
  std::string batch = folder.Write("b.txt", "Print 'one'\n  LoadFile missing.bin\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  std::vector<Diagnostic> records = session.RunDiagnostics();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Level, Severity::Error);
  EXPECT_EQ(records[0].Id(), MessageId::CantFindFileLoad);
  ASSERT_TRUE(records[0].Place);
  EXPECT_EQ(records[0].Place->Line, 2u);
  EXPECT_EQ(records[0].Place->Column, 12u);

  std::string fine = folder.Write("fine.txt", "Print 'two'\n");
  ASSERT_TRUE(session.StartBatch(fine));
  RunToIdle();
  EXPECT_TRUE(session.RunDiagnostics().empty());
}

TEST_F(SessionTest, MenuThroughARunAndOnlyOneBatchAtATime) {
  std::string batch = folder.Write("b.txt", "Pause 'Press a key'\nPrint 'after'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  EXPECT_EQ(session.State(), RunState::Running);
  EXPECT_FALSE(session.StartBatch(batch));  // refused while one runs
  window.files = {batch};
  session.RunBatchCommand();  // likewise: no dialog
  EXPECT_TRUE(window.asked.empty());
  ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::WaitingForAnswer; }));
  EXPECT_FALSE(window.menus.back().RunBatch);
  EXPECT_TRUE(window.menus.back().Stop);
  EXPECT_TRUE(session.KeyPressed());
  RunToIdle();
  EXPECT_FALSE(session.KeyPressed());  // no wait any more: the key is the pane's
  EXPECT_EQ(window.states, (std::vector<RunState>{RunState::Running, RunState::WaitingForAnswer,
                                                  RunState::Running, RunState::Idle}));
  EXPECT_TRUE(window.menus.back().RunBatch);
  EXPECT_FALSE(window.menus.back().Stop);
  EXPECT_EQ(window.text, "Start Batch!\nPress a key\nafter\n\nEnd Batch!\n");
}

TEST_F(SessionTest, GetPathAndGetFileAnsweredOnTheWindowThread) {
  std::filesystem::create_directory(folder.path() + "/game");
  folder.Write("game/data.bin", "DATA");
  std::string batch = folder.Write("b.txt",
                                   "GetPath 'Where is the game?'\n"
                                   "SrcPath #got\n"
                                   "Copy data.bin copy.bin\n"
                                   "GetFile 'Pick a file'\n"
                                   "Copy #got second.bin\n");
  window.folders = {std::nullopt, folder.path() + "/game"};
  window.oks = {true};
  window.files = {folder.path() + "/game/data.bin"};
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  EXPECT_EQ(window.asked,
            (std::vector<std::string>{"folder:Where is the game?", kAbortBatchQuestion,
                                      "folder:Where is the game?", "file:Pick a file"}));
  EXPECT_EQ(window.last_filter.size(), 1u);
  EXPECT_EQ(folder.Read("copy.bin"), "DATA");
  EXPECT_EQ(folder.Read("second.bin"), "DATA");
  EXPECT_EQ(window.text, "Start Batch!\n\nEnd Batch!\n");
}

TEST_F(SessionTest, GetFileCancelledAndAbortedStopsTheBatch) {
  std::string batch = folder.Write("b.txt", "GetFile 'Pick'\nPrint 'not reached'\n");
  window.files = {std::nullopt};
  window.oks = {false};
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  EXPECT_EQ(window.asked, (std::vector<std::string>{"file:Pick", kAbortBatchQuestion}));
  EXPECT_EQ(window.text.find("not reached"), std::string::npos);
  EXPECT_EQ(window.text.substr(window.text.size() - 12), "\nEnd Batch!\n");
}

TEST_F(SessionTest, OutputBeforeAPromptShowsBeforeItIsAsked) {
  std::string batch = folder.Write("b.txt", "Print 'first'\nGetPath 'Where?'\n");
  std::string shown_when_asked;
  window.folders = {folder.path()};
  window.on_state = [&](RunState state) {
    if (state == RunState::WaitingForAnswer) shown_when_asked = window.text;
  };
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  EXPECT_EQ(shown_when_asked, "Start Batch!\nfirst\n");
}

TEST_F(SessionTest, StopDuringPauseEndsTheBatchWithItsMessage) {
  std::string batch = folder.Write("b.txt", "Pause 'Press a key'\nPrint 'not reached'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::WaitingForAnswer; }));
  session.StopCommand();
  EXPECT_EQ(session.State(), RunState::Stopping);
  EXPECT_FALSE(window.menus.back().Stop);
  RunToIdle();
  EXPECT_EQ(window.text, "Start Batch!\nPress a key\nBatch stopped by the user\n\nEnd Batch!\n");
  // The next run starts afresh: the stop is not carried over.
  std::string next = folder.Write("c.txt", "Print 'runs'\n");
  window.text.clear();
  ASSERT_TRUE(session.StartBatch(next));
  RunToIdle();
  EXPECT_EQ(window.text, "Start Batch!\nruns\n\nEnd Batch!\n");
}

TEST_F(SessionTest, CloseWhileRunningStopsTheBatchThenQuits) {
  std::string batch = folder.Write("b.txt", "Pause 'Press a key'\nPrint 'not reached'\n");
  EXPECT_TRUE(session.CloseRequested() == true);  // idle: may close at once
  ASSERT_TRUE(session.StartBatch(batch));
  ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::WaitingForAnswer; }));
  EXPECT_FALSE(session.CloseRequested());
  EXPECT_FALSE(window.quit);
  ASSERT_TRUE(queue.RunUntil([&] { return window.quit; }));
  EXPECT_EQ(session.State(), RunState::Idle);
  EXPECT_EQ(window.text.find("not reached"), std::string::npos);
}

TEST_F(SessionTest, StopInALongCopyLeavesTheTargetAsItWas) {
  // Two blocks of file work: progress after the first (interval 0); the second block waits
  // until Stop has been pressed, and the stop is seen after it.
  std::filesystem::resize_file(folder.Write("big.bin", ""), kStopCheckBlock * 2);
  folder.Write("target.bin", "OLD");
  std::string batch = folder.Write("b.txt", "Copy big.bin target.bin\nPrint 'not reached'\n");
  session.engine().options().ProgressInterval = std::chrono::steady_clock::duration::zero();
  window.on_progress = [&] {
    session.StopCommand();
    platform.Open();
  };
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  ASSERT_FALSE(window.progress.empty());
  EXPECT_EQ(window.progress.front().second, kStopCheckBlock * 2);
  EXPECT_EQ(folder.Read("target.bin"), "OLD");
  EXPECT_NE(window.text.find("Batch stopped by the user\n"), std::string::npos) << window.text;
  EXPECT_EQ(window.text.find("not reached"), std::string::npos);
  // No new file is left beside the target.
  size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(folder.path())) (void)entry, ++files;
  EXPECT_EQ(files, 3u);
}

TEST_F(SessionTest, ExternOutputIsCapturedIntoThePane) {
  // Standard output and error both reach the pane, in order; on POSIX the tool also shows
  // that its standard input is empty (a read fails at once instead of waiting for the user).
  bool windows = platform.Style() == PathStyle::Windows;
  std::string tool =
      windows ? folder.Write("tool.cmd", "@echo out\r\n@echo err>&2\r\n")
              : folder.Write("tool.sh", "echo out\necho err >&2\nread x || echo no-input\n");
  std::string batch = folder.Write("b.txt", windows ? "Extern 'tool.cmd'\nPrint 'after'\n"
                                                    : "Extern 'sh' 'tool.sh'\nPrint 'after'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  std::string shown = window.text;
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());  // cmd's line ends
  EXPECT_EQ(shown, std::string("Start Batch!\nout\nerr\n") + (windows ? "" : "no-input\n") +
                       "after\n\nEnd Batch!\n");
}

TEST_F(SessionTest, DiagnosticsAreMarkedForTheirOwnColour) {
  session.engine().front().WriteOutput("out\n");
  Diagnostic note;
  note.Level = Severity::Note;
  note.What = PlainLine("help for people");
  session.engine().front().Report(note);
  queue.RunPending();
  EXPECT_EQ(window.text, "out\nhelp for people\n");
  EXPECT_EQ(window.diagnostics, "help for people\n");
}

TEST_F(SessionTest, UsageTextIsShownAtOnce) {
  session.ShowUsage("Varnoke", "VarnokeG");
  EXPECT_EQ(window.text.substr(0, 26), "General usage:\n\nOne-time:\n");
  EXPECT_NE(window.text.find("Varnoke with no parameter will call VarnokeG"), std::string::npos);
}

TEST_F(SessionTest, RunBatchDialogOpensInTheFolderOfTheLastBatch) {
  std::filesystem::create_directory(folder.path() + "/mods");
  std::string batch = folder.Write("mods/b.txt", "Print 'x'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  window.files = {std::nullopt};
  session.RunBatchCommand();
  EXPECT_EQ(window.last_folder, folder.path() + "/mods");
}

// Each inject run's placement reaches the window, after what the batch wrote before it, and
// goes into Report.svg beside Report.txt; a run without placement shows no map.
TEST_F(SessionTest, EachInjectRunShowsItsPlacementMap) {
  folder.Write("a.inj",
               "StartSeg $10\nBYTE 1, 2\nEndSeg\nDispose $20 $30\nStartSeg Tail\nWORD 7\nEndSeg\n");
  folder.Write("b.inj", "StartSeg Other\nDWORD 1\nEndSeg\n");
  std::string batch = folder.Write("inject.txt",
                                   "Print 'before'\nLoadInject a.inj\nRunInject out.bin\n"
                                   "Print 'between'\nLoadInject b.inj\nRunInject out.bin\n"
                                   "LoadInject missing.inj\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  ASSERT_EQ(window.placements.size(), 2u) << window.text;
  const PlacementPicture& first = window.placements[0];
  std::vector<std::string> titles;
  for (const MapBox& box : first.Boxes) titles.push_back(box.Title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{
                "Image: Offset $0  End $22", "Segment 000 - *Unnamed*: Offset $10  Size $2",
                "Dispose 000: Offset $20  End $30  Size $10",
                "Segment 001 - Tail: Offset $20  Size $2", "Unused Space: Offset $22  Size $E"}));
  EXPECT_EQ(window.placements[1].Boxes.back().Title, "Segment 000 - Other: Offset $22  Size $4");
  // The batch goes on while the window catches up: each map comes after at least what was
  // written before its run.
  EXPECT_EQ(window.text_before_placement[0].rfind("Start Batch!\nbefore\n", 0), 0u);
  EXPECT_EQ(window.text_before_placement[1].rfind("Start Batch!\nbefore\nbetween\n", 0), 0u);
  EXPECT_NE(folder.Read("Report.svg").find("Segment 000 - Other"), std::string::npos);
  EXPECT_EQ(window.text.find("Report.svg"), std::string::npos) << "nothing new in the pane";
}

}  // namespace
}  // namespace varnoke::gui
