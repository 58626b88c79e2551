// Where things went wrong: every error and warning that comes from a script is followed, on
// the diagnostics, by the script's name, line and column, and for a nested batch the chain of
// the batches that ran it. The system's own messages stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

// Runs short scripts through an Engine on a memory platform and checks the texts the front end
// got, with output and diagnostics kept apart. Two tables drive the parameterised tests: WhereCase
// rows compare both texts whole, WarnCase rows compare the first line of the diagnostics and run
// both without and with strict mode. The remaining tests loop over cases themselves. Each run gets
// its own platform, front end and engine, so nothing carries over; the files and the Strict option
// must be in place before RunBatchFile is called.
struct WhereCase {
  const char* Name;
  std::string Batch;   // batch.txt
  std::string Other;   // other.txt: a nested batch, or the inject script
  std::string Second;  // second.txt: an inject script added to other.txt
  std::string Output;  // standard output
  std::string Diagnostics;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a row would show
// as raw bytes.
void PrintTo(const WhereCase& c, std::ostream* os) {
  *os << c.Name;
}

class WhereTest : public ::testing::TestWithParam<WhereCase> {};

TEST_P(WhereTest, NamesTheScriptLineAndColumn) {
  const WhereCase& c = GetParam();
  testing::MemoryPlatform platform("/mod");
  platform.AddFile("/mod/batch.txt", c.Batch);
  if (!c.Other.empty()) platform.AddFile("/mod/other.txt", c.Other);
  if (!c.Second.empty()) platform.AddFile("/mod/second.txt", c.Second);
  testing::TestFrontEnd front;
  Engine engine(front, platform);
  engine.RunBatchFile("batch.txt");
  EXPECT_EQ(front.output, c.Output);
  EXPECT_EQ(front.diagnostics, c.Diagnostics);
}

const WhereCase kWhereCases[] = {
    {"an invalid instruction", "Print one\r\n  Oops now\r\n", "", "",
     "one\nInvalid instruction \"Oops\"\n", "batch.txt:2:3: \"Oops\" is not a batch command\n"},
    {"a failing command points at its operand", "Print one\nLoadFile   missing.bin\n", "", "",
     "one\nCan't find file missing.bin\n",
     "batch.txt:2:12: in \"LoadFile\": /mod/missing.bin: there is no such file\n"},
    {"an operand missing at the end points at the command", "Print one\nCopy", "", "",
     "one\nMissing operand for \"Copy\": the script ends before it\n",
     "batch.txt:2:1: in \"Copy\"\n"},
    {"a nested batch names its callers", "Print one\nRunBatch other.txt\nPrint two\n",
     "\n\nLoadFile x.bin\n", "", "one\nCan't find file x.bin\ntwo\n",
     "other.txt:3:10: in \"LoadFile\": /mod/x.bin: there is no such file\n"
     "  called from batch.txt:2:10\n"},
    {"lone CR line ends count as lines", "Print one\rPrint two\rBogus\r", "", "",
     "one\ntwo\nInvalid instruction \"Bogus\"\n",
     "batch.txt:3:1: \"Bogus\" is not a batch command\n"},
    {"a failing inject statement names its segment", "LoadInject other.txt\nRunInject out.bin\n",
     "StartSeg Text $10\nBYTE 1\nWORD 2, 3+", "",
     "\"WORD\" instruction: the expression is cut off by the end of the inject script\n"
     "Error running injector\n/mod/./other.txt\n/mod/./out.bin\n",
     "/mod/./other.txt:3:9: in \"WORD\" of segment 0 \"Text\"\nbatch.txt:2:11: in \"RunInject\"\n"},
    {"an inject script assembled from two files names the right one",
     "LoadInject other.txt\nAddInject second.txt\nRunInject out.bin\n",
     "StartSeg $10\nBYTE 1\nEndSeg\n", "\nStartSeg $20\n  EndSeg\n EndSeg\n",
     "\"EndSeg\" instruction found outside of segment\nError running injector\n"
     "/mod/./other.txt + /mod/./second.txt\n/mod/./out.bin\n",
     "/mod/./second.txt:4:2: in \"EndSeg\"\nbatch.txt:3:11: in \"RunInject\"\n"},
    {"an invalid inject statement", "LoadInject other.txt\nRunInject out.bin\n",
     "StartSeg $10\n  Bytes 1\n", "",
     "Invalid instruction \"Bytes\"\n1\nError running injector\n/mod/./other.txt\n/mod/./out.bin\n",
     "/mod/./other.txt:2:3: \"Bytes\" is not an inject statement; did you mean BYTE?\n"
     "batch.txt:2:11: in \"RunInject\"\n"},
    {"warnings point at the name and the label",
     "LoadInject other.txt\nRunInject out.bin\nPrint done\n",
     "early:\nStartSeg $10\nBYTE 1+nothing\nEndSeg\n", "",
     "Ignoring label \"early:\". It was not defined inside a segment\n"
     "Undefined reference: \"nothing\"\ndone\n",
     "/mod/./other.txt:1:1: the label \"early\" stands outside every segment and is ignored\n"
     "/mod/./other.txt:3:8: \"nothing\" is no label, define or number here; it counts as 0\n"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, WhereTest, ::testing::ValuesIn(kWhereCases),
                         testing::NameField());

}  // namespace
}  // namespace varnoke

namespace varnoke {
namespace {

// Likely mistakes are warned about, with their place; the batch goes on as the language says,
// and in strict mode the warning stops it with status 1.
struct WarnCase {
  const char* Name;
  std::string Batch;
  std::string Inject;   // inject.txt, when the batch runs one
  // Ends with its line break; empty when the run must give no diagnostics at all.
  std::string Warning;  // the first warning line, location included
  // 1 where the batch fails even without strict mode, as in the first two rows.
  int Status;           // the batch's result without strict mode
};

void PrintTo(const WarnCase& c, std::ostream* os) {
  *os << c.Name;
}

// Rows copy this text while the table is initialised, so it has to be defined above the table:
// globals of one file are set up in order.
const std::string kRun = "LoadInject inject.txt\nRunInject out.bin\n";

// Extract 6 4 wants offsets 6 to 9 of the 8 bytes in game.bin, so 2 lie past the end; Swap32 fills
// the 3 bytes of odd.bin up to 4, so 1 does. Both warnings stand at the last operand, columns 13
// and 22. Warnings about StartSeg point at its first operand, column 10, whichever operand is
// meant, while those for BYTE and WORD point at the item itself, such as column 8 for the first
// surplus operand of BYTE.
const WarnCase kWarnCases[] = {
    {"a quoted text closed by the other quote", "Print \"Don't go\"\n", "",
     "batch.txt:1:11: warning: the quoted text opened with \" ends at this '; what follows is no "
     "longer quoted\n",
     1},
    {"an escape in a quoted file operand", "LoadFile 'game\\data.bin'\n", "",
     "batch.txt:1:15: warning: in quotes a '\\' makes the character after it plain text and is "
     "dropped itself; write '\\\\' for a folder separator\n",
     1},
    {"an escape in a printed text is no mistake", "Print 'a\\'b'\n", "", "", 0},
    {"a number written 0x", "LoadFile game.bin\nExtract 0x10 4 out.bin\n", "",
     "batch.txt:2:9: warning: \"0x10\" reads as 0; a hexadecimal number is written $10\n", 0},
    {"an Extract past the end of the loaded file", "LoadFile game.bin\nExtract 6 4 out.bin\n", "",
     "batch.txt:2:13: warning: 2 bytes lie past the end of game.bin (8 bytes); they are written as "
     "$0D\n",
     0},
    {"a Copy whose swap reaches past the end", "Copy odd.bin out.bin Swap32\n", "",
     "batch.txt:1:22: warning: 1 bytes lie past the end of odd.bin (3 bytes); they are written as "
     "$FF\n",
     0},
    {"a folder that can't be made", "MakePath a\\b\nPrint on\n", "",
     "batch.txt:1:10: warning: the folder /mod/a/b was not made: No such file or directory\n", 0},
    {"a drive letter on this system", "MakePath C:\\games\n", "",
     "batch.txt:1:10: warning: \"C:\" is an ordinary name on this system, not a drive\n", 0},
    {"operands a statement passes over", kRun, "StartSeg $0\nBYTE 1 2 3\nEndSeg\n",
     "/mod/./inject.txt:2:8: warning: \"BYTE\" takes no more operands; \"2 3\" is ignored\n", 0},
    {"a second name in StartSeg", kRun, "StartSeg A B\nEndSeg\n",
     "/mod/./inject.txt:1:10: warning: \"B\" is ignored: the segment is named \"A\" already\n", 0},
    {"a define in StartSeg", kRun, "Define Base $10\nStartSeg A Base\nEndSeg\n",
     "/mod/./inject.txt:2:10: warning: \"Base\" is a define, but StartSeg reads only number "
     "literals: it is taken as a name and ignored\n",
     0},
    {"an expression in StartSeg", kRun, "StartSeg A $8+4\nBYTE 1\nEndSeg\n",
     "/mod/./inject.txt:1:10: warning: StartSeg reads no expressions: \"+4\" is taken as the size "
     "limit 4\n",
     0},
    {"a third number in StartSeg", kRun, "StartSeg A $8 4 5\nEndSeg\n",
     "/mod/./inject.txt:1:10: warning: \"5\" replaces the size limit: StartSeg takes an address "
     "and one size limit\n",
     0},
    {"a number written 0x in a statement", kRun, "StartSeg $0\nWORD 1+0x20\nEndSeg\n",
     "/mod/./inject.txt:2:8: warning: \"0x20\" reads as 0; a hexadecimal number is written $20\n",
     0},
    {"a duplicate label", kRun, "StartSeg $0\nhere: BYTE 1\nhere: BYTE 2\nEndSeg\n",
     "/mod/./inject.txt:3:1: warning: the label \"here\" is defined before; the first one counts\n",
     0},
    {"a duplicate segment name", kRun, "StartSeg Text $0\nEndSeg\nStartSeg Text $10\nEndSeg\n",
     "/mod/./inject.txt:3:10: warning: a segment is named \"Text\" before; its label is the first "
     "one\n",
     0},
};

class WarnTest : public ::testing::TestWithParam<WarnCase> {
 protected:
  // front comes from the caller because platform and engine end with this call, while the texts
  // are read after it.
  int Run(bool strict, testing::TestFrontEnd& front) {
    const WarnCase& c = GetParam();
    testing::MemoryPlatform platform("/mod");
    platform.AddFile("/mod/batch.txt", c.Batch);
    // Both data files are added for every row; changing their lengths, 8 and 3 bytes, would change
    // the counts in the table's warnings.
    platform.AddFile("/mod/game.bin", "01234567");
    platform.AddFile("/mod/odd.bin", "abc");
    if (!c.Inject.empty()) platform.AddFile("/mod/inject.txt", c.Inject);
    Engine engine(front, platform);
    engine.options().Strict = strict;
    return engine.RunBatchFile("batch.txt");
  }
};

TEST_P(WarnTest, WarnsWithItsPlace) {
  const WarnCase& c = GetParam();
  testing::TestFrontEnd front;
  EXPECT_EQ(Run(false, front), c.Status);
  // With no line break in the diagnostics find returns npos, and npos + 1 wraps to 0, so first is
  // empty: this is how a row with an empty Warning passes.
  std::string first = front.diagnostics.substr(0, front.diagnostics.find('\n') + 1);
  EXPECT_EQ(first, c.Warning);
  if (c.Warning.empty()) {
    EXPECT_EQ(front.diagnostics, "");
  }
}

TEST_P(WarnTest, StrictModeStopsTheBatch) {
  const WarnCase& c = GetParam();
  // Without a warning strict mode has nothing to stop at, and the result need not be 1.
  if (c.Warning.empty()) return;
  // The lenient run serves only for its output. The comparison at the end covers the shorter of
  // the two lengths, so what one run prints beyond the other is not looked at.
  testing::TestFrontEnd lenient;
  Run(false, lenient);
  testing::TestFrontEnd front;
  EXPECT_EQ(Run(true, front), 1);
  std::string first = front.diagnostics.substr(0, front.diagnostics.find('\n') + 1);
  EXPECT_EQ(first, c.Warning);
  EXPECT_NE(front.diagnostics.find("in \""), std::string::npos) << "the failing command is named";
  // The system's own messages of a stopped batch are a beginning of the lenient run's.
  EXPECT_EQ(lenient.output.substr(0, std::min(lenient.output.size(), front.output.size())),
            front.output.substr(0, std::min(lenient.output.size(), front.output.size())));
}

INSTANTIATE_TEST_SUITE_P(Mistakes, WarnTest, ::testing::ValuesIn(kWarnCases), testing::NameField());

}  // namespace
}  // namespace varnoke

namespace varnoke {
namespace {

TEST(StrictModeTest, ANestedBatchThatStopsEarlyStopsItsCaller) {
  for (bool strict : {false, true}) {
    testing::MemoryPlatform platform("/mod");
    platform.AddFile("/mod/batch.txt", "RunBatch inner.txt\nPrint after\n");
    // Bogus ends inner.txt in both modes. Without strict mode the caller carries on and its status
    // is 0; with it the failure passes up, so "after" is not printed and the status is 1.
    platform.AddFile("/mod/inner.txt", "Print inner\nBogus\n");
    testing::TestFrontEnd front;
    Engine engine(front, platform);
    engine.options().Strict = strict;
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), strict ? 1 : 0);
    EXPECT_EQ(front.output, strict ? "inner\nInvalid instruction \"Bogus\"\n"
                                   : "inner\nInvalid instruction \"Bogus\"\nafter\n");
  }
}

}  // namespace
}  // namespace varnoke

namespace varnoke {
namespace {

// What stands where a file was looked for, said after the message that it can't be found.
TEST(WhyTest, AFileThatCantBeUsedSaysWhatIsThere) {
  struct Case {
    const char* Script;
    const char* Diagnostics;
  };
  // The rows also fix the form of the path: LoadInject gives /mod/./none.txt, while RunBatch and
  // include give /mod/none.txt and /mod/none.bin. A missing inject script fails at LoadInject, but
  // a missing include comes to light only at RunInject, hence two lines. The segment there has no
  // name, so only its number 0 is shown.
  const Case cases[] = {
      {"RunBatch sub\n", "batch.txt:1:10: in \"RunBatch\": /mod/sub: it is a folder\n"},
      {"RunBatch empty.txt\n", "batch.txt:1:10: in \"RunBatch\": /mod/empty.txt: it is empty\n"},
      {"RunBatch none.txt\n",
       "batch.txt:1:10: in \"RunBatch\": /mod/none.txt: there is no such file\n"},
      {"Copy sub out.bin\n", "batch.txt:1:6: in \"Copy\": /mod/sub: it is a folder\n"},
      {"LoadInject none.txt\n",
       "batch.txt:1:12: in \"LoadInject\": /mod/./none.txt: there is no such file\n"},
      {"LoadInject inc.txt\nRunInject out.bin\n",
       "/mod/./inc.txt:2:9: in \"include\" of segment 0: /mod/none.bin: there is no such file\n"
       "batch.txt:2:11: in \"RunInject\"\n"},
  };
  for (const Case& c : cases) {
    testing::MemoryPlatform platform("/mod");
    platform.AddFolder("/mod/sub");
    platform.AddFile("/mod/empty.txt", "");
    platform.AddFile("/mod/inc.txt", "StartSeg $0\ninclude none.bin\nEndSeg\n");
    platform.AddFile("/mod/batch.txt", c.Script);
    testing::TestFrontEnd front;
    Engine engine(front, platform);
    engine.RunBatchFile("batch.txt");
    EXPECT_EQ(front.diagnostics, c.Diagnostics) << c.Script;
  }
}

TEST(StrictModeTest, AProgramThatFailsStopsTheBatch) {
  // The three results are success, a program that ran and failed, and, below 0, a program that
  // could not be started.
  for (int status : {0, 3, -1}) {
    for (bool strict : {false, true}) {
      testing::MemoryPlatform platform("/mod");
      platform.command_status = status;
      platform.AddFile("/mod/batch.txt", "Extern tool x\nPrint after\n");
      testing::TestFrontEnd front;
      Engine engine(front, platform);
      engine.options().Strict = strict;
      // Without strict mode the program's status does not count: even -1 lets the batch go on and
      // leaves its result 0.
      bool stops = strict && status != 0;
      EXPECT_EQ(engine.RunBatchFile("batch.txt"), stops ? 1 : 0) << status;
      // A stop puts nothing on the output; the reason is told on the diagnostics alone.
      EXPECT_EQ(front.output, stops ? "" : "after\n") << status;
      if (stops) {
        // Column 13 is the x in "Extern tool x", the last operand.
        EXPECT_EQ(front.diagnostics,
                  status < 0
                      ? "batch.txt:1:13: in \"Extern\": the program could not be started\n"
                      : "batch.txt:1:13: in \"Extern\": the program ended with exit status 3\n");
      }
    }
  }
}

}  // namespace
}  // namespace varnoke
