// The window's side of the GUI without a window: Run Batch with its question, a batch on its
// own thread with its prompts answered by the window thread, the run state and the menu through
// a run, stop, close, progress and diagnostics; the bounded pane, the run's log, the status
// line, the error list and the input line of a running program.
#include "gui/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "engine/diagnostic.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/progress_text.h"
#include "fake_window.h"
#include "gated_platform.h"
#include "gui/pane_lines.h"
#include "gui/run_log.h"
#include "scratch_folder.h"

namespace varnoke::gui {

// Readable failures.
void PrintTo(const TextRun& run, std::ostream* out) {
  *out << static_cast<int>(run.Kind) << ":" << ::testing::PrintToString(run.Text);
}
void PrintTo(const DiagnosticRow& row, std::ostream* out) {
  *out << static_cast<int>(row.Level) << " " << row.Place << " | " << row.Text << " | " << row.File
       << " | " << row.Line;
}
void PrintTo(const RunResult& result, std::ostream* out) {
  *out << static_cast<int>(result.Outcome) << " " << result.Text << " " << result.ExitStatus;
}

namespace {

using testing::FakeWindow;
using testing::ScratchFolder;
using testing::TaskQueue;
using testing::TimerQueue;

// The machine's platform, where a test may play the program that Extern runs.
class CommandPlatform : public testing::GatedPlatform {
 public:
  using Command = std::function<int(const CommandOutputSink&, CommandControl&)>;
  // Plays every command from now on; control_of gives the front end's control when the
  // engine passes none.
  void Play(Command command, std::function<CommandControl*()> control_of) {
    command_ = std::move(command);
    control_of_ = std::move(control_of);
  }
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override {
    if (!command_) return GatedPlatform::RunCommand(command_line, folder, capture, control);
    if (control == nullptr) control = control_of_();
    if (capture == nullptr || control == nullptr) return -1;
    control->Started();
    int status = command_(*capture, *control);
    control->Ended();
    return status;
  }

 private:
  Command command_;
  std::function<CommandControl*()> control_of_;
};

class SessionTest : public ::testing::Test {
 protected:
  // Runs the window thread until the batch has ended.
  void RunToIdle() {
    ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::Idle; }))
        << "the batch did not end; pane: " << window.text;
  }

  // Extern's programs are played by command.
  void Play(CommandPlatform::Command command, Session& on) {
    platform.Play(std::move(command), [&on] { return on.engine().front().CommandControls(); });
  }

  ScratchFolder folder;
  TaskQueue queue;
  FakeWindow window;
  CommandPlatform platform;
  Session session{window, platform, queue.MakePoster()};
};

const std::string kAbortRunQuestion =
    std::string("question:User Cancellation|") + msg::kAbortOperation;
const std::string kAbortBatchQuestion =
    std::string("question:User Cancellation|") + msg::kAbortQuestion;

TEST_F(SessionTest, RunBatchCancelThenOkAsksAgainThenRunsTheChosenFile) {
  std::string batch = folder.Write("b.txt", "Print 'hello'\n");
  window.files = {std::nullopt, batch};
  window.oks = {true};
  session.RunBatchCommand();
  RunToIdle();
  EXPECT_EQ(window.asked, (std::vector<std::string>{std::string("file:") + msg::kBatchFileTitle,
                                                    kAbortRunQuestion,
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
  EXPECT_EQ(window.asked, (std::vector<std::string>{std::string("file:") + msg::kBatchFileTitle,
                                                    kAbortRunQuestion}));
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
  // Where the program reads the input line, its input is ended at once: the read finds the end.
  window.on_input_open = [&](bool open) {
    if (open) session.EndInput();
  };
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
  // The next run takes the maps away before it starts: none of them is read as its own.
  size_t clears = window.placement_clears;
  ASSERT_TRUE(session.StartBatch(folder.Write("plain.txt", "Print 'x'\n")));
  EXPECT_EQ(window.placement_clears, clears + 1);
  RunToIdle();
  EXPECT_EQ(window.placements.size(), 2u);
}

// The pane's bound, piece by piece: the pane never holds more than its limit, it holds the last
// lines of everything shown (kinds kept), and the marker counts every line it no longer shows.
struct PaneCase {
  const char* name;
  std::vector<std::vector<TextRun>> pieces;
};

std::vector<TextRun> Lines(int from, int to, TextKind kind = TextKind::Output) {
  std::string text;
  for (int line = from; line <= to; ++line) text += std::to_string(line) + "\n";
  return {{kind, text}};
}

TEST(PaneLinesTest, ThePaneHoldsTheLastLinesUpToItsLimit) {
  const uint64_t kLimit = 10;
  std::vector<PaneCase> cases = {
      {"one line at a time",
       [] {
         std::vector<std::vector<TextRun>> pieces;
         for (int line = 1; line <= 35; ++line) pieces.push_back(Lines(line, line));
         return pieces;
       }()},
      {"pieces of four lines",
       {Lines(1, 4), Lines(5, 8), Lines(9, 12), Lines(13, 16), Lines(17, 20)}},
      {"one piece longer than the pane", {Lines(1, 25)}},
      {"a long piece ends an unfinished line",
       {Lines(1, 3),
        {{TextKind::Output, "un"}},
        {{TextKind::Output, "finished\n"}},
        {{TextKind::Output, "half"}},
        Lines(100, 130)}},
      {"lines split between pieces",
       {{{TextKind::Output, "a"}},
        {{TextKind::Output, "b\nc"}},
        Lines(1, 8),
        {{TextKind::Output, "d\ne"}},
        {{TextKind::Output, "\n"}},
        Lines(9, 11)}},
      {"kinds kept in a cut piece",
       {{{TextKind::Output, "1\n2\n"},
         {TextKind::Diagnostic, "w1\nw2\nw3\nw4\n"},
         {TextKind::Output, "4\n5\n6\n7\n8\n"},
         {TextKind::Input, "typed\n"}}}},
  };
  for (const PaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    PaneLines lines(kLimit);
    testing::FakeWindow pane;
    for (std::vector<TextRun> piece : c.pieces) {
      PaneLines::Trim trim = lines.Add(piece);
      if (trim.Needed) pane.TrimPane(trim.OldestLines, trim.Dropped);
      pane.ShowOutput(piece);
      EXPECT_EQ(pane.pane_lines, lines.Lines());
    }
    std::string all;
    for (const auto& piece : c.pieces) {
      for (const TextRun& run : piece) all += run.Text;
    }
    uint64_t total = static_cast<uint64_t>(std::count(all.begin(), all.end(), '\n'));
    EXPECT_LE(pane.most_pane_lines, kLimit);
    EXPECT_EQ(pane.pane_lines + pane.dropped, total);
    ASSERT_LE(pane.pane.size(), all.size());
    EXPECT_EQ(pane.pane, all.substr(all.size() - pane.pane.size()));
    // Whole lines only: the pane starts where a line starts.
    size_t start = all.size() - pane.pane.size();
    EXPECT_TRUE(start == 0 || all[start - 1] == '\n') << pane.pane;
    if (pane.dropped > 0) {
      EXPECT_EQ(pane.marker, DroppedLinesText(pane.dropped));
    }
  }
  // The kinds of a cut piece stay with their text.
  PaneLines lines(kLimit);
  std::vector<TextRun> piece = cases.back().pieces.front();
  lines.Add(piece);
  EXPECT_EQ(piece, (std::vector<TextRun>{{TextKind::Diagnostic, "w2\nw3\nw4\n"},
                                         {TextKind::Output, "4\n5\n6\n7\n8\n"},
                                         {TextKind::Input, "typed\n"}}));
}

TEST(PaneLinesTest, TheMarkerSaysHowManyLinesAreNotShown) {
  EXPECT_EQ(DroppedLinesText(1234),
            "[1234 earlier lines are not shown here: File > Save Log writes the whole run]");
}

// The log keeps a run up to its cap, ends at a whole line, and says how much it left out.
TEST(RunLogTest, KeepsUpToItsCapAndSaysWhatItLeftOut) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string kept;
    unsigned long long left_out;
  };
  const Case cases[] = {
      {"under the cap", {"ab\n", "cd\n"}, "ab\ncd\n", 0},
      {"a piece over the cap keeps its whole lines", {"ab\n", "cd\nef\ngh\n"}, "ab\ncd\n", 6},
      {"a line begun before the cap goes with its end", {"ab\nc", "d\nefgh\n"}, "ab\ncd\n", 5},
      {"a line that never ends", {"ab\ncdefghijk"}, "ab\n", 9},
      {"everything after the cap is counted", {"abcdefg\n", "h\n", "i\n"}, "abcdefg\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunLog log(8);
    for (const std::string& piece : c.pieces) log.Append(piece);
    std::string expected = c.kept;
    if (c.left_out > 0) {
      char line[256];
      std::snprintf(line, sizeof line, msg::kLogCutFormat, c.left_out);
      expected += line;
    }
    EXPECT_EQ(log.Text(), expected);
    log.Clear();
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(log.Text(), "");
  }
}

// A program that writes a million lines: the pane takes them in a bounded number of pieces (the
// clock moves on ten times while it writes), holds no more than its limit, and its marker
// counts the lines it no longer shows; the log holds them all.
TEST_F(SessionTest, AFloodOfOutputIsShownInFewPiecesInABoundedPane) {
  TimerQueue timers;
  Session flooded{window, platform, queue.MakePoster(), timers.MakeScheduler()};
  const int kLines = 1000000;
  Poster post = queue.MakePoster();
  std::string expected_program;
  for (int line = 1; line <= kLines; ++line) expected_program += std::to_string(line) + "\n";
  Play(
      [&](const CommandOutputSink& sink, CommandControl&) {
        for (int line = 1; line <= kLines; ++line) {
          sink(std::to_string(line) + "\n");
          if (line % (kLines / 10) == 0) post([&timers] { timers.Advance(kOutputIntervalMs); });
        }
        return 0;
      },
      flooded);
  std::string batch = folder.Write("flood.txt", "Extern 'flood'\n");
  ASSERT_TRUE(flooded.StartBatch(batch));
  ASSERT_TRUE(queue.RunUntil([&] { return flooded.State() == RunState::Idle; }));
  // At the start, the first piece, at most two for each move of the clock, and at the end.
  EXPECT_LE(window.shown, 3u + 2u * 10u) << window.shown;
  EXPECT_LE(window.most_pane_lines, kPaneLineLimit);
  // (Compared as whole strings: a diff of a million lines would take the test's time.)
  std::string all = "Start Batch!\n" + expected_program + "\nEnd Batch!\n";
  EXPECT_EQ(window.pane_lines + window.dropped, static_cast<uint64_t>(kLines) + 3);
  EXPECT_GT(window.dropped, 0u);
  EXPECT_EQ(window.marker, DroppedLinesText(window.dropped));
  ASSERT_LE(window.pane.size(), all.size());
  EXPECT_TRUE(window.pane == all.substr(all.size() - window.pane.size()));
  EXPECT_TRUE(flooded.LogText() == all);
}

// A window whose pane pays for every line it holds asks for a smaller bound: the session trims
// the pane to it, and the marker counts every line no longer shown.
TEST_F(SessionTest, AWindowWithItsOwnBoundHasItsPaneTrimmedToIt) {
  class SmallPaneWindow : public FakeWindow {
   public:
    uint64_t PaneLineLimit() const override { return 500; }
  };
  SmallPaneWindow small;
  Session bounded{small, platform, queue.MakePoster()};
  const int kLines = 3000;
  Play(
      [&](const CommandOutputSink& sink, CommandControl&) {
        for (int line = 1; line <= kLines; ++line) sink(std::to_string(line) + "\n");
        return 0;
      },
      bounded);
  ASSERT_TRUE(bounded.StartBatch(folder.Write("flood.txt", "Extern 'flood'\n")));
  ASSERT_TRUE(queue.RunUntil([&] { return bounded.State() == RunState::Idle; }));
  EXPECT_LE(small.most_pane_lines, 500u);
  EXPECT_GT(small.dropped, 0u);
  EXPECT_EQ(small.pane_lines + small.dropped, static_cast<uint64_t>(kLines) + 3);
  EXPECT_EQ(small.marker, DroppedLinesText(small.dropped));
  EXPECT_TRUE(small.pane.ends_with(std::to_string(kLines) + "\n\nEnd Batch!\n"));
}

// The status line at the start and the end of each kind of run, with the console program's
// exit status.
TEST_F(SessionTest, TheStatusLineSaysHowEachRunEnded) {
  struct Case {
    const char* name;
    const char* script;
    RunOutcome outcome;
    std::string text;  // "@" stands for the batch file's path
    int status;
  };
  const Case cases[] = {
      {"finished", "Print 'fine'\n", RunOutcome::Finished, "Finished", 0},
      {"failed at its place", "Print 'one'\n  LoadFile missing.bin\nPrint 'two'\n",
       RunOutcome::Failed, "Stopped at @:2 - Can't find file missing.bin (exit status 1)", 1},
      {"finished with warnings", "Print 'a\"\nPrint 'b\"\n", RunOutcome::Finished,
       "Finished with 2 warning(s)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string batch = folder.Write("status.txt", c.script);
    window.results.clear();
    ASSERT_TRUE(session.StartBatch(batch));
    RunToIdle();
    std::string text = c.text;
    if (size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, batch);
    EXPECT_EQ(window.results,
              (std::vector<RunResult>{{RunOutcome::Running, "Running status.txt", 0},
                                      {c.outcome, text, c.status}}));
  }
}

TEST_F(SessionTest, TheStatusLineSaysWhenTheUserStoppedTheRun) {
  std::string batch = folder.Write("b.txt", "Pause 'Press a key'\nPrint 'not reached'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::WaitingForAnswer; }));
  session.StopCommand();
  RunToIdle();
  ASSERT_FALSE(window.results.empty());
  EXPECT_EQ(window.results.back(),
            (RunResult{RunOutcome::Stopped, "Stopped by the user (exit status 1)", 1}));
}

// The error list: every error and warning of the run in order, notes left out, each with its
// place, first line, full path and line; a new run empties it.
TEST_F(SessionTest, TheErrorListHasEveryErrorAndWarningWithItsPlace) {
  std::filesystem::create_directory(folder.path() + "/sub");
  folder.Write("sub/inner.txt", "Print 'x\"\n");
  folder.Write("fails.sh", "exit 3\n");
  std::string batch = folder.Write("b.txt",
                                   "Print 'a\"\n"
                                   "Extern 'sh' 'fails.sh'\n"
                                   "RunBatch 'sub/inner.txt'\n"
                                   "LoadFile missing.bin\n");
  if (platform.Style() == PathStyle::Windows) GTEST_SKIP() << "sh runs the failing program";
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  std::vector<Diagnostic> records = session.RunDiagnostics();
  ASSERT_EQ(records.size(), 4u);  // two warnings, the note of the exit status, the error
  EXPECT_EQ(records[1].Level, Severity::Note);
  std::string quote_warning = RenderMessage(*records[0].What);
  quote_warning = quote_warning.substr(0, quote_warning.find('\n'));
  std::vector<DiagnosticRow> expected = {
      {Severity::Warning, batch + ":1", quote_warning, batch, 1},
      {Severity::Warning, "sub/inner.txt:1", quote_warning, folder.path() + "/sub/inner.txt", 1},
      {Severity::Error, batch + ":4", "Can't find file missing.bin", batch, 4},
  };
  EXPECT_EQ(window.rows, expected);

  std::string fine = folder.Write("fine.txt", "Print 'two'\n");
  size_t lists = window.lists;
  ASSERT_TRUE(session.StartBatch(fine));
  RunToIdle();
  EXPECT_GT(window.lists, lists);
  EXPECT_TRUE(window.rows.empty());
}

// A program that reads: the line typed reaches it and shows in the pane in its own kind, End
// input ends what it reads; a line typed while no program runs goes nowhere.
TEST_F(SessionTest, TheInputLineReachesAProgramThatReads) {
  session.SendInput("too early");
  session.EndInput();
  std::string got;
  Play(
      [&](const CommandOutputSink& sink, CommandControl& control) {
        std::string input;
        for (;;) {
          bool ended = control.TakeInput(input);
          for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            got += input.substr(0, end + 1);
            sink("got " + input.substr(0, end) + "\n");
          }
          if (ended) break;
          // The platform asks the control every few milliseconds while the program runs.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sink("end of input\n");
        return 0;
      },
      session);
  window.on_input_open = [&](bool open) {
    if (!open) return;
    session.SendInput("hello");
    session.SendInput("world");
    session.EndInput();
    session.SendInput("after the end");
  };
  std::string batch = folder.Write("b.txt", "Extern 'reader'\nPrint 'after'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  EXPECT_EQ(got, "hello\nworld\n");
  EXPECT_EQ(window.typed, "hello\nworld\n");
  EXPECT_EQ(
      window.text,
      "Start Batch!\nhello\nworld\ngot hello\ngot world\nend of input\nafter\n\nEnd Batch!\n");
  EXPECT_EQ(window.input_open, (std::vector<bool>{true, false}));
  EXPECT_EQ(session.LogText(), window.text);
}

// Stop ends a running program too, and Exit then closes the window.
TEST_F(SessionTest, StopAndCloseEndARunningProgram) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "stop");
    Play(
        [&](const CommandOutputSink&, CommandControl& control) {
          while (!control.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return kCommandStopped;
        },
        session);
    window.on_input_open = [&](bool open) {
      if (!open) return;
      if (close) {
        EXPECT_FALSE(session.CloseRequested());
      } else {
        session.StopCommand();
      }
    };
    std::string batch = folder.Write("b.txt", "Extern 'waits'\nPrint 'not reached'\n");
    window.text.clear();
    ASSERT_TRUE(session.StartBatch(batch));
    RunToIdle();
    EXPECT_EQ(window.text.find("not reached"), std::string::npos) << window.text;
    EXPECT_EQ(window.results.back().Outcome, RunOutcome::Stopped);
    EXPECT_EQ(window.quit, close);
  }
}

// The progress's words beside the bar, as the console's progress line says them; empty once
// the work is over and when idle.
TEST_F(SessionTest, ProgressTextSaysHowMuchOfHowMuch) {
  std::filesystem::resize_file(folder.Write("big.bin", ""), kStopCheckBlock * 2);
  std::string batch = folder.Write("b.txt", "Copy big.bin copy.bin\n");
  session.engine().options().ProgressInterval = std::chrono::steady_clock::duration::zero();
  window.on_progress = [&] { platform.Open(); };
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  ASSERT_GE(window.progress_texts.size(), 2u);
  // The rate depends on the time taken: the words before it are the console's.
  std::string half = ProgressText(kStopCheckBlock, kStopCheckBlock * 2, 0);
  half = half.substr(0, half.rfind(", "));
  EXPECT_EQ(window.progress_texts.front().substr(0, half.size() + 2), half + ", ")
      << window.progress_texts.front();
  EXPECT_EQ(window.progress_texts.back(), "");
}

// Run Again once a batch ran, Save Log once a run has text.
TEST_F(SessionTest, OffersAfterARun) {
  EXPECT_TRUE(window.offers.empty() || window.offers.back() == RunOffers{});
  std::string batch = folder.Write("b.txt", "Print 'x'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  ASSERT_FALSE(window.offers.empty());
  EXPECT_TRUE(window.offers.back().RunAgain);
  EXPECT_TRUE(window.offers.back().SaveLog);
  EXPECT_EQ(session.LogText(), "Start Batch!\nx\n\nEnd Batch!\n");
}

}  // namespace
}  // namespace varnoke::gui
