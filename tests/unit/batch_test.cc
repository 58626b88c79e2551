/*
 * Runs small batch scripts through an engine that sits on files held in memory, and compares the
 * result number and the exact text the front end received. Scripts are written to the folder first
 * and then run; the assertions read the front end's output afterwards. One engine and one front
 * end serve a whole test, so output adds up over several runs until the test clears it. A table
 * covers the reading of single scripts, and the tests after it cover nested batches, the working
 * folder and the limits on depth, number of runs and total script size.
 */
#include "engine/batch/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"

namespace varnoke {
namespace {

using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::TestFrontEnd;

// Runs batch scripts in a folder of a platform in memory.
class BatchTest : public ::testing::Test {
 protected:
  // Joins the name to the script folder, so the engine gets a full path such as /work/batch/a.txt.
  // A name that was not written with dir_.Write first gives the missing-file message and 1.
  int Run(const std::string& name) { return engine_.RunBatchFile(dir_ / name); }

  // The order of these members matters: dir_ is built on platform_, and engine_ on host_ and
  // platform_, so each must stand below what it uses. Destruction runs the other way, and the
  // engine goes first.
  MemoryPlatform platform_{"/start"};
  MemoryDir dir_{platform_, "/work/batch"};
  TestFrontEnd host_;
  Engine engine_{host_, platform_};
};

// One script with the whole text it must write and its result: 0 when it ran to its end, 1 when an
// invalid instruction or a missing operand stopped it. Script is a std::string, not a C string,
// because one case holds NUL bytes.
struct ScriptCase {
  const char* Name;
  std::string Script;
  std::string Output;
  int Result;
};

// BatchTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BatchScriptTest : public BatchTest, public ::testing::WithParamInterface<ScriptCase> {};

// Both checks are EXPECT, so a wrong result still shows the text that was written, which tells
// where the script stopped.
TEST_P(BatchScriptTest, WritesTheExpectedLinesAndResult) {
  const ScriptCase& c = GetParam();
  dir_.Write("batch.txt", c.Script);
  EXPECT_EQ(Run("batch.txt"), c.Result) << c.Name;
  EXPECT_EQ(host_.output, c.Output) << c.Name;
}

// Shows a case by its description in test listings and failure messages.
void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.Name;
}

// Names the cases by their position, so test names stay short and stable.
std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& param_info) {
  // The descriptions hold blanks and punctuation, which gtest does not accept in a test name. The
  // index counts from 0, so the blank-lines case is case0.
  return "case" + std::to_string(param_info.index);
}

// In the NUL case the length 25 has to be given, or the string would end at its first NUL, after
// "Print". The word "Print\0junk" then reads as Print and the text 'a\0b' as a, hence "a\nc\n".
// Recount the length when that script changes. The Pause case shows that line ends do not close a
// statement: Pause takes Print from the next line as its text, and x is left as the instruction.
INSTANTIATE_TEST_SUITE_P(
    Commands, BatchScriptTest,
    ::testing::Values(
        ScriptCase{"blank lines and comments only", "\r\n; nothing here\r\n\r\n  ; or here\r\n", "",
                   0},
        ScriptCase{"unquoted words are separate tokens", "Print Hello world\r\n",
                   "Hello\nInvalid instruction \"world\"\n", 1},
        ScriptCase{"quoted text is one token", "Print 'Hello world'\r\n", "Hello world\n", 0},
        ScriptCase{"double quotes too", "Print \"Hello world\"\r\n", "Hello world\n", 0},
        ScriptCase{"the command name is case-sensitive", "print x\r\n",
                   "Invalid instruction \"print\"\n", 1},
        ScriptCase{"GetParam skips its line", "GetParam a b c\r\nPrint ok\r\n", "ok\n", 0},
        ScriptCase{"GetParam leaves the comma", "GetParam a, Print x\r\n",
                   "Invalid instruction \",\"\n", 1},
        ScriptCase{"GetParam up to a comment", "GetParam a b ; c\r\nPrint ok\r\n", "ok\n", 0},
        ScriptCase{"operands span lines", "Print\r\n  'next line'\r\n", "next line\n", 0},
        ScriptCase{"a line feed inside the text is not doubled", "Print 'two\nlines\n'\n",
                   "two\nlines\n", 0},
        ScriptCase{"percent signs are written as they stand", "Print '100%s %d'\n", "100%s %d\n",
                   0},
        ScriptCase{"an empty text writes an empty line", "Print ''\nPrint x\n", "\nx\n", 0},
        ScriptCase{"CR LF line ends", "Print a\r\nPrint b\r\n", "a\nb\n", 0},
        ScriptCase{"LF line ends", "Print a\nPrint b\n", "a\nb\n", 0},
        ScriptCase{"lone CR line ends", "Print a\rPrint b\r", "a\nb\n", 0},
        ScriptCase{"no final line end", "Print a\nPrint b", "a\nb\n", 0},
        ScriptCase{"trailing blanks at the end", "Print a\nPrint b  \t", "a\nb\n", 0},
        ScriptCase{"a final quoted operand", "Print 'a b'", "a b\n", 0},
        ScriptCase{"a final invalid word is still reported", "Print a\nBogus",
                   "a\nInvalid instruction \"Bogus\"\n", 1},
        ScriptCase{"operand missing at the end", "Print a\nPrint\n",
                   "a\nMissing operand for \"Print\": the script ends before it\n", 1},
        ScriptCase{"operand missing, no final line end", "Print",
                   "Missing operand for \"Print\": the script ends before it\n", 1},
        ScriptCase{"unterminated quote is a missing operand", "Print 'open\n",
                   "Missing operand for \"Print\": the script ends before it\n", 1},
        ScriptCase{"operand missing after a comment", "Print ; nothing\n",
                   "Missing operand for \"Print\": the script ends before it\n", 1},
        ScriptCase{"Pause takes the next word as its text", "Pause\r\nPrint x\r\n",
                   "Print\nInvalid instruction \"x\"\n", 1},
        ScriptCase{"a NUL byte ends a word and a text",
                   std::string("Print\0junk 'a\0b'\nPrint c\n", 25), "a\nc\n", 0},
        ScriptCase{"a long token is kept whole", "Print " + std::string(400, 'z') + "\n",
                   std::string(400, 'z') + "\n", 0}),
    CaseName);

// The count of 1 shows that Pause waited once and that Print did not wait. Pause ends its text
// with a line feed, as Print does.
TEST_F(BatchTest, PauseWritesItsTextAndWaitsForAKey) {
  dir_.Write("batch.txt", "Pause 'Press a key'\r\nPrint done\r\n");
  EXPECT_EQ(Run("batch.txt"), 0);
  EXPECT_EQ(host_.output, "Press a key\ndone\n");
  EXPECT_EQ(host_.keys_waited, 1);
}

// A file of zero bytes gets the same message and result as one that does not exist. Both runs
// write to the same output, so the expected text is the two messages in order.
TEST_F(BatchTest, MissingAndEmptyScriptsAreReportedWithThePathAsGiven) {
  dir_.Write("empty.txt", "");
  EXPECT_EQ(engine_.RunBatchFile(dir_ / "none.txt"), 1);
  EXPECT_EQ(engine_.RunBatchFile(dir_ / "empty.txt"), 1);
  EXPECT_EQ(host_.output, "Can't find Batch file \"" + (dir_ / "none.txt") + "\"\n" +
                              "Can't find Batch file \"" + (dir_ / "empty.txt") + "\"\n");
}

TEST_F(BatchTest, RunsInTheScriptsFolderAndRestoresTheWorkingDirectory) {
  // A relative RunBatch inside sub/ finds its script in sub/, so the nested batch ran there.
  dir_.Write("batch.txt", "RunBatch sub\\inner.txt\r\nRunBatch same.txt\r\n");
  dir_.Write("same.txt", "Print 'caller folder again'\r\n");
  dir_.Write("sub/inner.txt", "RunBatch deeper.txt\r\n");
  dir_.Write("sub/deeper.txt", "Print 'in sub'\r\n");
  // Starts in a folder other than the scripts' own; otherwise the last check could not tell a
  // restored folder from one that never moved. same.txt exists only beside batch.txt, so its line
  // shows that the folder was also restored between the two nested runs.
  ASSERT_FALSE(Failed(engine_.ChangeWorkingFolder("/")));
  EXPECT_EQ(Run("batch.txt"), 0);
  EXPECT_EQ(host_.output, "in sub\ncaller folder again\n");
  EXPECT_EQ(engine_.WorkingFolder(), "/");
}

// All of this stands on one line on purpose. The nested batch ends at Oops with "trailing text"
// unread, and the caller must take up its own text right after bad.txt. The nested failure does
// not become the caller's: the result is 0.
TEST_F(BatchTest, TheCallerGoesOnWhereItWasAfterANestedBatchStopsMidLine) {
  dir_.Write("batch.txt", "RunBatch bad.txt Print after\r\n");
  dir_.Write("bad.txt", "Print first Oops trailing text\r\n");
  EXPECT_EQ(Run("batch.txt"), 0);
  EXPECT_EQ(host_.output, "first\nInvalid instruction \"Oops\"\nafter\n");
}

// The message has the name as the script wrote it, without the folder, unlike a run started with a
// full path.
TEST_F(BatchTest, AMissingNestedScriptIsReportedAndTheCallerGoesOn) {
  dir_.Write("batch.txt", "RunBatch missing.txt\r\nPrint next\r\n");
  EXPECT_EQ(Run("batch.txt"), 0);
  EXPECT_EQ(host_.output, "Can't find Batch file \"missing.txt\"\nnext\n");
}

// Each copy prints before it runs the next, so the lines count the copies that started. The loop
// follows kMaxBatchNesting but the message spells out 64, so a change of the constant has to be
// made here too. After the refusal every copy goes on to its end, which gives result 0 and depth
// 0.
TEST_F(BatchTest, RunawayRecursionStopsAtTheNestingLimit) {
  dir_.Write("batch.txt", "Print level\r\nRunBatch batch.txt\r\n");
  EXPECT_EQ(Run("batch.txt"), 0);
  std::string expected;
  for (int i = 0; i < kMaxBatchNesting; ++i) expected += "level\n";
  expected += "Can't run Batch file \"batch.txt\": batch files are nested more than 64 deep\n";
  EXPECT_EQ(host_.output, expected);
  EXPECT_EQ(engine_.NestingDepth(), 0);
}

// The lines of text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // The body moves start past each line feed. A final line feed adds no empty line: "a\nb\n" gives
  // a and b. Text after the last line feed still counts as a line, and an empty line in the middle
  // is kept.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Batch scripts that run each other many times over: one run from the front end starts at most
// BatchRunLimit of them; the one after is refused with one message and the whole run ends.
class BatchRunLimitTest : public BatchTest {
 protected:
  // a.txt prints a_end only after its ten RunBatch lines, so that text shows whether a caller went
  // on after a refusal.
  BatchRunLimitTest() {
    // 1 + 10 + 100 runs, each saying its name first.
    dir_.Write("a.txt", "Print a\n" + Repeat("RunBatch b.txt\n", 10) + "Print a_end\n");
    dir_.Write("b.txt", "Print b\n" + Repeat("RunBatch c.txt\n", 10));
    dir_.Write("c.txt", "Print c\n");
  }
  static std::string Repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
  }
  // The 50 must equal the BatchRunLimit a test sets before it compares with this text. The name is
  // c.txt because run 51 of this nest is a c.txt.
  const std::string refused_ = Format(msg::kTooManyBatchRuns, "c.txt", 50u);
};

TEST_F(BatchRunLimitTest, TheRunEndsAtTheLimit) {
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    // Both passes share one front end, so the text of the first would otherwise count in the
    // second.
    host_.output.clear();
    host_.diagnostics.clear();
    engine_.options().Strict = strict;
    engine_.options().BatchRunLimit = 50;
    EXPECT_EQ(Run("a.txt"), 1);
    std::vector<std::string> lines = Lines(host_.output);
    ASSERT_EQ(lines.size(), 51u) << "every run started says its name, then the refusal";
    EXPECT_EQ(lines.back() + "\n", refused_);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "a_end"), 0) << "no caller goes on";
    // The refused RunBatch and the batches that ran it, once.
    EXPECT_EQ(Lines(host_.diagnostics),
              (std::vector<std::string>{"b.txt:6:10: in \"RunBatch\"",
                                        "  called from /work/batch/a.txt:6:10"}));
    EXPECT_EQ(engine_.NestingDepth(), 0);
  }
}

// The second run would pass 111 if the count of the first were carried over.
TEST_F(BatchRunLimitTest, EachRunFromTheFrontEndCountsAfresh) {
  engine_.options().BatchRunLimit = 111;  // a.txt's runs exactly
  EXPECT_EQ(Run("a.txt"), 0);
  EXPECT_EQ(Run("a.txt"), 0);
  engine_.options().BatchRunLimit = 50;
  EXPECT_EQ(Run("a.txt"), 1);
  host_.output.clear();
  EXPECT_EQ(Run("c.txt"), 0) << "a run ended by the limit leaves none of it behind";
  EXPECT_EQ(host_.output, "c\n");
}

// A script that runs itself twice would start 2^64 batches under the depth limit: with the
// limit as it stands, the run ends with the refusal after at most that many lines.
TEST_F(BatchTest, AScriptThatRunsItselfTwiceEndsTheRun) {
  // self.txt prints nothing itself, so each line of output is a refusal: one for each copy turned
  // away by the depth limit, then the one that ends the run.
  dir_.Write("self.txt", "RunBatch self.txt\nRunBatch self.txt\n");
  EXPECT_EQ(Run("self.txt"), 1);
  std::vector<std::string> lines = Lines(host_.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back() + "\n", Format(msg::kTooManyBatchRuns, "self.txt", kMaxBatchRuns));
  EXPECT_LT(lines.size(), size_t{kMaxBatchRuns});
  std::string too_deep = Format(msg::kNestingTooDeep, "self.txt", kMaxBatchNesting);
  // Lines drops line feeds, so the message has to lose its own before it can match a whole line.
  too_deep.pop_back();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), too_deep), std::ssize(lines) - 1)
      << "the depth limit turns the deepest runs away as before";
  EXPECT_EQ(engine_.NestingDepth(), 0);
}

// The second run uses the engine the first one stopped in, so a depth or reader state left behind
// by the failure would show here.
TEST_F(BatchTest, TheEngineRunsOneBatchAfterAnother) {
  dir_.Write("bad.txt", "Bogus\r\n");
  dir_.Write("good.txt", "Print fine\r\n");
  EXPECT_EQ(Run("bad.txt"), 1);
  EXPECT_EQ(engine_.NestingDepth(), 0);
  EXPECT_EQ(Run("good.txt"), 0);
  EXPECT_EQ(host_.output, "Invalid instruction \"Bogus\"\nfine\n");
}

// Pins the names and their positions. The size is an ASSERT because the loop indexes expected by
// the table's length. EXPECT_STREQ compares the characters, not the pointers.
TEST(BatchCommands, TheTableHoldsTheLanguageOrder) {
  const char* expected[] = {"GetPath",   "GetFile",   "GetParam",  "SrcPath",    "DestPath",
                            "WorkPath",  "MakePath",  "LoadFile",  "Extract",    "Copy",
                            "Extern",    "Print",     "Pause",     "RunBatch",   "LoadInject",
                            "AddInject", "RunInject", "MakePatch", "ApplyPatch", "DumpText"};
  auto table = BatchCommands();
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) EXPECT_STREQ(table[i].Name, expected[i]);
}

}  // namespace
}  // namespace varnoke

namespace varnoke {
namespace {

// A large script that runs itself stops when the nest would hold too much, not at 64 copies.
TEST(BatchBudgetTest, ScriptsRunningEachOtherHoldABoundedAmount) {
  testing::MemoryPlatform platform("/mod");
  // The line of semicolons is a comment: it adds bytes and no commands. The script is 12 + 19 +
  // 1001 = 1032 bytes.
  std::string script = "Print level\nRunBatch batch.txt\n" + std::string(1000, ';') + "\n";
  platform.AddFile("/mod/batch.txt", script);
  testing::TestFrontEnd front;
  Engine engine(front, platform);
  // The budget is 5160 bytes, which five running copies fill exactly; a sixth would need 6192 and
  // is refused. 5160 bytes are less than one MiB, so the message says 0 MiB.
  engine.options().BatchScriptBudget = 5 * script.size();
  EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "level\n";
  expected +=
      "Can't run Batch file \"batch.txt\": the batch files running would hold more than 0 MiB\n";
  EXPECT_EQ(front.output, expected);
  EXPECT_EQ(engine.NestingDepth(), 0);
}

}  // namespace
}  // namespace varnoke
