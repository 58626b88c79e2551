// The core's pure parts: the line rules of the output buffer, the usage text, the menu that
// each run state allows, the recent batch files and the search for the manual.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "gui/documentation.h"
#include "gui/output_buffer.h"
#include "gui/recent_files.h"
#include "gui/run_state.h"
#include "gui/usage_text.h"

namespace varnoke::gui {
namespace {

TEST(OutputBufferTest, WriteLineAddsALineFeedOnlyWhereTheTextHasNone) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Only a line feed at the very end counts: "mid\nline" and "cr\r" still get one, while "two\n\n"
  // keeps its two and gets no third. The percent signs must come through as they are, so the text
  // is never used as a format.
  const Case cases[] = {
      {"plain", "plain\n"}, {"ends\n", "ends\n"},           {"", "\n"},
      {"\n", "\n"},         {"100%s %d%%", "100%s %d%%\n"}, {"two\n\n", "two\n\n"},
      {"cr\r", "cr\r\n"},   {"mid\nline", "mid\nline\n"},
  };
  for (const Case& c : cases) {
    OutputBuffer buffer;
    buffer.WriteLine(c.text);
    std::vector<TextRun> runs = buffer.Take();
    // An assertion that stops the test, because runs[0] is read next. Even the empty text must
    // give a run, holding just its line feed.
    ASSERT_EQ(runs.size(), 1u) << c.text;
    EXPECT_EQ(runs[0], (TextRun{TextKind::Output, c.shown})) << c.text;
  }
}

TEST(OutputBufferTest, KeepsOrderAndKindsAndJoinsNeighboursOfOneKind) {
  OutputBuffer buffer;
  EXPECT_TRUE(buffer.Write("a"));  // the first write tells the window
  EXPECT_FALSE(buffer.Write("b\n"));
  // A change of kind is no reason to tell the window again: it has been told since the last Take
  // and will fetch this run with the others.
  EXPECT_FALSE(buffer.Write("warn\n", TextKind::Diagnostic));
  EXPECT_FALSE(buffer.WriteLine("c"));
  // "a" and "b\n" become one run, but "c\n" stays apart from them although it is of the same kind:
  // joining across the warning would change the order shown.
  EXPECT_EQ(buffer.Take(), (std::vector<TextRun>{{TextKind::Output, "ab\n"},
                                                 {TextKind::Diagnostic, "warn\n"},
                                                 {TextKind::Output, "c\n"}}));
  EXPECT_TRUE(buffer.Take().empty());
  EXPECT_FALSE(buffer.Write(""));  // nothing to show, nothing to tell
  EXPECT_TRUE(buffer.Take().empty());
  EXPECT_TRUE(buffer.Write("again"));  // taken: the window is told anew
}

TEST(OutputBufferTest, WritersOnManyThreadsLoseNothing) {
  OutputBuffer buffer;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&buffer, t] {
      // Thread t writes t * 1000 to t * 1000 + 499, so the ranges never overlap and the 4 * 500
      // lines are all different. One lost line would leave 1999 in the set below.
      for (int i = 0; i < 500; ++i) buffer.WriteLine(std::to_string(t * 1000 + i));
    });
  }
  std::string all;
  // All writers must have ended before the single Take, or lines written after it would be missed.
  for (std::thread& writer : writers) writer.join();
  for (const TextRun& run : buffer.Take()) all += run.Text;
  std::set<std::string> lines;
  size_t start = 0;
  // Cuts at each line feed and goes on just behind it. The set drops the order, which is not fixed
  // between threads.
  for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.insert(all.substr(start, end - start));
  }
  EXPECT_EQ(lines.size(), 2000u);
}

// Sends the rows through WriteLine, so the text returned includes the line feeds that the rows
// themselves lack.
std::string Shown(const std::vector<std::string>& rows) {
  OutputBuffer buffer;
  for (const std::string& row : rows) buffer.WriteLine(row);
  std::string text;
  for (const TextRun& run : buffer.Take()) text += run.Text;
  return text;
}

TEST(UsageTextTest, ShowsEveryRowOnItsOwnLineWithTheProgramsNamed) {
  std::vector<std::string> rows = UsageRows("Varnoke.exe", "VarnokeG.exe");
  // Stops the test on a wrong count, since rows up to index 18 are read by number below.
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(Shown(rows),
            "General usage:\n"
            "\nOne-time:\n"
            "-Obtain or create Batch and Inject scripts for the desired game\n"
            "-Carefully read and follow any instructions that came with the scripts\n"
            "-Select \"Run Batch\" from the \"File\" menu\n"
            "-Select the Batch File for splitting the desired data from the game\n"
            "-Follow any further prompts given by the Batch File\n"
            "-Optionally watch the console output\n"
            "-\"End Batch!\" indicates that the process is complete\n"
            "\nEvery-time:\n"
            "-Modify the game data as desired\n"
            "-Select \"Run Batch\" from the \"File\" menu\n"
            "-Select the Batch File for injecting the data into the game\n"
            "-Follow any further prompts given by the Batch File\n"
            "-Optionally watch the console output\n"
            "-\"End Batch!\" indicates that the process is complete\n"
            "-Test and play the modified game\n"
            "\nCall Varnoke.exe with the name of a Batch File to run from the command-line\n"
            "Varnoke.exe with no parameter will call VarnokeG.exe, which is this \"gui\"\n");
  // Rows 3, 4 and 13 get their line feed from the line rule.
  for (size_t row : {2u, 3u, 12u}) EXPECT_NE(rows[row].back(), '\n') << row;
  std::vector<std::string> linux_rows = UsageRows("Varnoke", "VarnokeG");
  // The leading line feed belongs to the row: it makes the blank line before this paragraph. This
  // row names only the first program, the next one names both.
  EXPECT_EQ(linux_rows[17],
            "\nCall Varnoke with the name of a Batch File to run from the command-line\n");
  EXPECT_EQ(linux_rows[18],
            "Varnoke with no parameter will call VarnokeG, which is this \"gui\"\n");
}

TEST(RunStateTest, MenuAllowsOneBatchAtATimeAndStopOnlyWhileOneRuns) {
  struct Case {
    RunState state;
    MenuEnablement enabled;
  };
  // The first flag is true only in Idle, the second only in Running and WaitingForAnswer. Stopping
  // clears both: the batch has not ended yet, and a stop is already under way. The other three
  // stay true in every state.
  const Case cases[] = {
      {RunState::Idle, {true, false, true, true, true}},
      {RunState::Running, {false, true, true, true, true}},
      {RunState::WaitingForAnswer, {false, true, true, true, true}},
      {RunState::Stopping, {false, false, true, true, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnabledCommands(c.state), c.enabled) << static_cast<int>(c.state);
  }
}

TEST(RecentFilesTest, NewestFirstEachOnceAtMostTheLimit) {
  RecentFiles recent;
  // The second "/a.txt" moves that entry to the front instead of adding another, giving a, b.
  // After c and d the list is full with d, c, a, b, so e pushes out b, although a was first added
  // before it.
  for (const char* path : {"/a.txt", "/b.txt", "/a.txt", "/c.txt", "/d.txt", "/e.txt"}) {
    recent.Add(path);
  }
  EXPECT_EQ(recent.Paths(), (std::vector<std::string>{"/e.txt", "/d.txt", "/c.txt", "/a.txt"}));
  EXPECT_EQ(recent.Paths().size(), kRecentFilesShown);
}

// Read back from the settings: the same rules as runs, and no one is told of a load.
TEST(RecentFilesTest, LoadKeepsTheOrderEachOnceAtMostTheLimit) {
  RecentFiles recent;
  int told = 0;
  recent.OnAdd([&] { ++told; });
  // The list is given newest first, so unlike a row of Add calls it is not turned round. The empty
  // path and the second "/a.txt" take no place; a, b, c and d fill the four, and "/e.txt" is left
  // out.
  recent.Load({"/a.txt", "", "/b.txt", "/a.txt", "/c.txt", "/d.txt", "/e.txt"});
  EXPECT_EQ(recent.Paths(), (std::vector<std::string>{"/a.txt", "/b.txt", "/c.txt", "/d.txt"}));
  EXPECT_EQ(told, 0);
  // Already in the list, so it moves to the front and nothing drops off the end.
  recent.Add("/c.txt");
  EXPECT_EQ(recent.Paths(), (std::vector<std::string>{"/c.txt", "/a.txt", "/b.txt", "/d.txt"}));
  EXPECT_EQ(told, 1);
  // Loaded entries are not counted, only the one Add.
  EXPECT_EQ(recent.Additions(), 1u);
}

TEST(RecentFilesTest, ItemTextNumbersTheEntryAndShowsAmpersandsAsThemselves) {
  // The index counts from 0 and the number shown from 1. The single ampersand marks the digit as
  // the item's access key, so one inside a path has to be doubled to be drawn.
  EXPECT_EQ(RecentItemText(0, "/mods/split.txt"), "&1 /mods/split.txt");
  EXPECT_EQ(RecentItemText(3, "/R&D/100%s.txt"), "&4 /R&&D/100%s.txt");
}

TEST(DocumentationTest, FirstFolderHoldingTheManualWins) {
  std::set<std::string> files = {"/usr/share/doc/varnoke/Varnoke.html", "/work/Varnoke.html"};
  // Stands in for the disk and matches whole strings, so a path joined with a doubled or missing
  // separator is not found.
  auto exists = [&](const std::string& path) { return files.count(path) != 0; };
  // Both later folders hold the manual; the order of the list decides, not the order of the set.
  EXPECT_EQ(FindDocumentation({"/opt/bin", "/usr/share/doc/varnoke", "/work"}, exists, '/'),
            "/usr/share/doc/varnoke/Varnoke.html");
  // "/work/" already ends in the separator, so no second one may be added. The empty folder before
  // it must not end the search.
  EXPECT_EQ(FindDocumentation({"", "/work/"}, exists, '/'), "/work/Varnoke.html");
  EXPECT_EQ(FindDocumentation({"/opt/bin", "/elsewhere"}, exists, '/'), std::nullopt);
  // The separator is passed in, so Windows paths can be tested on any system.
  EXPECT_EQ(
      FindDocumentation(
          {"C:\\Games"}, [](const std::string& p) { return p == "C:\\Games\\Varnoke.html"; }, '\\'),
      "C:\\Games\\Varnoke.html");
}

TEST(DocumentationTest, MissingTextNamesEveryFolderSearched) {
  // The empty folder gets no line of its own, and no line feed follows the last one.
  EXPECT_EQ(DocumentationMissingText({"/opt/bin", "", "/work"}),
            "The documentation file Varnoke.html was not found. Folders searched:\n"
            "/opt/bin\n/work");
}

}  // namespace
}  // namespace varnoke::gui
