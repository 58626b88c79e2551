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

struct WhereCase {
  const char* Name;
  std::string Batch;   // batch.txt
  std::string Other;   // other.txt: a nested batch, or the inject script
  std::string Second;  // second.txt: an inject script added to other.txt
  std::string Output;  // standard output
  std::string Diagnostics;
};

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
     "one\nCan't find file missing.bin\n", "batch.txt:2:12: in \"LoadFile\"\n"},
    {"an operand missing at the end points at the command", "Print one\nCopy", "", "",
     "one\nMissing operand for \"Copy\": the script ends before it\n",
     "batch.txt:2:1: in \"Copy\"\n"},
    {"a nested batch names its callers", "Print one\nRunBatch other.txt\nPrint two\n",
     "\n\nLoadFile x.bin\n", "", "one\nCan't find file x.bin\ntwo\n",
     "other.txt:3:10: in \"LoadFile\"\n  called from batch.txt:2:10\n"},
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
     "/mod/./other.txt:2:3: \"Bytes\" is not an inject statement\n"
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
