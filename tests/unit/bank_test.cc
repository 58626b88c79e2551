// Banks: "Bank" windows group the free bytes of the Dispose ranges, and "InBank" binds a
// segment to a group. Whole injector runs over a platform in memory: what is written where, the
// failures (with nothing written) and the report's section on the banks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/batch/file_image.h"
#include "engine/batch/injector.h"
#include "engine/diagnostic.h"
#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "engine/script/script_buffer.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::TestFrontEnd;

// A run of the injector in a working folder in memory, over an image of zeros.
class BankRun : public ::testing::Test {
 protected:
  // Makes the folder the tests write to and read from the engine's working folder, so that
  // "Report.txt" is found there. An ASSERT can't be used in a constructor, so a failure here is
  // recorded and the test body still runs.
  BankRun() { EXPECT_FALSE(Failed(engine_.ChangeWorkingFolder(dir_.path()))); }

  // True when the run failed.
  bool Run(const std::string& script, size_t image_size = 0x100) {
    // Each run writes and loads the image anew, so a test may run twice without the first run's
    // segments showing in the second. As all its bytes are zero, a place that still reads '\0'
    // afterwards was given no text.
    dir_.Write("game.bin", std::string(image_size, '\0'));
    image_.Load(dir_ / "game.bin", platform_.OpenInput(dir_ / "game.bin"));
    ScriptBuffer& buffer = engine_.InjectScript();
    buffer.Data.assign(script.begin(), script.end());
    // The whole script counts as one source that starts at 0. The name is only a label: no such
    // file is written to the folder, but the failure tests expect it in a diagnostic's Place.
    buffer.Origins = {{0, "inject.txt"}};
    // The result is kept before EndFailure is called, so that ending the failure can't change what
    // the caller learns.
    bool failed = Failed(RunInjector(engine_, image_, dir_ / "out.bin"));
    engine_.EndFailure();
    return failed;
  }

  // The bytes of the written image at an offset.
  std::string At(size_t offset, size_t size) const {
    std::string out = dir_.Read("out.bin");
    // A stretch that passes the end of the file gives an empty string, where substr alone could
    // throw or return fewer bytes. No expected text in the tables is empty, so a file that is too
    // short shows up as a mismatch.
    return offset + size <= out.size() ? out.substr(offset, size) : std::string();
  }

  // The first error reported.
  const Diagnostic* FirstError() const {
    // The pointer returned leads into host_.records, a vector: another report may move its
    // elements, so don't run the injector again while holding it.
    for (const Diagnostic& d : host_.records) {
      if (d.Level == Severity::Error) return &d;
    }
    return nullptr;
  }

  // The order of these members matters: they are built from top to bottom, and dir_ and engine_
  // are given platform_, and engine_ host_, when they are constructed. Both "/work" paths must
  // stay the same.
  MemoryPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work"};
  TestFrontEnd host_;
  Engine engine_{host_, platform_};
  FileImage image_;
};

// ---------------------------------------------------------------------------------------------
// Where the segments go.

struct Bytes {
  size_t Offset;
  // Compared byte for byte at Offset. A text of zeros claims that the place was left alone, as in
  // {0x10, std::string(16, '\0')}.
  std::string Text;
};

// Name also becomes the test's name, with other characters than letters and digits reduced to '_',
// so two rows must still differ after that. Expected is only a sample: bytes it doesn't list are
// not checked.
struct PlacedCase {
  const char* Name;
  std::string Script;
  std::vector<Bytes> Expected;
};

// Ends are exclusive: "Dispose $10 $20" frees 16 bytes. In the second case the window from $20
// cuts $10 - $30 into two parts of 16 bytes; A must go to $20, and B fills $10 - $20 exactly. In
// the case of the segment of no bytes, A takes all of $40 - $44 although Empty comes first in the
// script, so Empty lies at $48 and P holds the bytes 48 40. The fixed segment at $8E ends at $92,
// past the first window, and is accepted because the next window starts at $90.
const PlacedCase kPlacedCases[] = {
    // Best fit over both ranges would take the first range, which holds it exactly.
    {"a bank's segment goes into its bank's range, not the best fit elsewhere",
     "Dispose $10 $20\nDispose $40 $50\nBank Hi $40 $50\n"
     "StartSeg A\nInBank Hi\nString \"0123456789abcdef\"\nEndSeg\n",
     {{0x40, "0123456789abcdef"}, {0x10, std::string(16, '\0')}}},
    {"a window cuts a range; the part inside is the bank's",
     "Dispose $10 $30\nBank Hi $20 $100\n"
     "StartSeg A\nInBank Hi\nString \"AAAAAAAA\"\nEndSeg\n"
     "StartSeg B\nString \"BBBBBBBBBBBBBBBB\"\nEndSeg\n",
     {{0x20, "AAAAAAAA"}, {0x10, "BBBBBBBBBBBBBBBB"}}},
    {"a window inside a range cuts it twice",
     "Dispose $10 $40\nBank Mid $20 $30\n"
     "StartSeg A\nString \"AAAAAAAAAAAAAAAA\"\nEndSeg\n"
     "StartSeg M\nInBank Mid\nString \"MMMM\"\nEndSeg\n"
     "StartSeg C\nString \"CCCCCCCCCCCCCCCC\"\nEndSeg\n",
     {{0x10, "AAAAAAAAAAAAAAAA"},
      {0x20, "MMMM"},
      {0x24, std::string(12, '\0')},
      {0x30, "CCCCCCCCCCCCCCCC"}}},
    // Without banks U would take the range first: the bank's segment goes first.
    {"the bank's segments go first, the others into what they leave",
     "Dispose $10 $20\nBank Lo $0 $20\n"
     "StartSeg U\nString \"UUUUUUUU\"\nEndSeg\n"
     "StartSeg G\nInBank Lo\nString \"GGGGGGGG\"\nEndSeg\n",
     {{0x10, "GGGGGGGG"}, {0x18, "UUUUUUUU"}}},
    {"a segment of no bank goes on to a later range when the bank's is full",
     "Dispose $10 $20\nDispose $60 $70\nBank Lo $0 $20\n"
     "StartSeg U\nString \"UUUUUUUU\"\nEndSeg\n"
     "StartSeg G\nInBank Lo\nString \"GGGGGGGGGGGGGGGG\"\nEndSeg\n",
     {{0x10, "GGGGGGGGGGGGGGGG"}, {0x60, "UUUUUUUU"}}},
    {"a bank of two windows holds segments in either",
     "Dispose $10 $18\nDispose $30 $40\nBank T $10 $18\nBank T $30 $40\n"
     "StartSeg A\nInBank T\nString \"AAAAAAAAAAAAAAAA\"\nEndSeg\n"
     "StartSeg B\nInBank T\nString \"BBBBBBBB\"\nEndSeg\n",
     {{0x30, "AAAAAAAAAAAAAAAA"}, {0x10, "BBBBBBBB"}}},
    // Cut at $20 the range would have two parts of 16 bytes each, too short for A.
    {"windows of one bank that touch leave its range whole",
     "Dispose $10 $30\nBank T $10 $20\nBank T $20 $30\n"
     "StartSeg A\nInBank T\nString \"AAAAAAAAAAAAAAAAAAAAAAAA\"\nEndSeg\n",
     {{0x10, "AAAAAAAAAAAAAAAAAAAAAAAA"}}},
    {"a bank may be declared after the segments that name it",
     "Dispose $10 $20\nDispose $80 $90\n"
     "StartSeg A\nInBank Hi\nString \"AA\"\nEndSeg\n"
     "Bank Hi $80 $100\n",
     {{0x80, "AA"}, {0x10, std::string(2, '\0')}}},
    {"two banks each fill their own range",
     "Dispose $10 $20\nDispose $40 $50\nBank One $0 $20\nBank Two $40 $50\n"
     "StartSeg A\nInBank Two\nString \"AAAA\"\nEndSeg\n"
     "StartSeg B\nInBank One\nString \"BBBB\"\nEndSeg\n",
     {{0x40, "AAAA"}, {0x10, "BBBB"}}},
    {"a fixed segment inside its bank's window is written where it says",
     "Bank Text $80 $C0\nStartSeg T $90\nInBank Text\nString \"fixed\"\nEndSeg\n",
     {{0x90, "fixed"}}},
    {"a fixed segment across two touching windows of its bank",
     "Bank Text $80 $90\nBank Text $90 $A0\nStartSeg T $8E\nInBank Text\nString \"abcd\"\nEndSeg\n",
     {{0x8E, "abcd"}}},
    {"the same InBank twice is one",
     "Dispose $10 $20\nDispose $40 $50\nBank Hi $40 $50\n"
     "StartSeg A\nInBank Hi\nInBank Hi\nString \"AA\"\nEndSeg\n",
     {{0x40, "AA"}}},
    // Its label is an address its pointers must reach: the first free byte left in the bank.
    {"a bank's segment of no bytes lies at the first free byte left in its bank",
     "Dispose $10 $20\nDispose $40 $44\nDispose $48 $50\nBank Hi $40 $50\n"
     "StartSeg Empty\nInBank Hi\nEndSeg\n"
     "StartSeg A\nInBank Hi\nString \"AAAA\"\nEndSeg\n"
     "StartSeg P\nBYTE Empty, A\nEndSeg\n",
     {{0x10, "\x48\x40"}}},
    {"decimal numbers as Dispose takes them",
     "Dispose 16 32\nDispose 64 80\nBank Hi 64 80\n"
     "StartSeg A\nInBank Hi\nString \"AA\"\nEndSeg\n",
     {{0x40, "AA"}}},
};

// WithParamInterface adds GetParam alone. TestWithParam would bring in a second ::testing::Test
// beside the one BankRun already has, and the fixture would be ambiguous.
class BankPlacement : public BankRun, public ::testing::WithParamInterface<PlacedCase> {};

TEST_P(BankPlacement, WritesEachSegmentInItsBank) {
  const PlacedCase& c = GetParam();
  // Stops here when the run fails, as there would be no placement to compare; the recorded output
  // then shows the injector's own message.
  ASSERT_FALSE(Run(c.Script)) << host_.output;
  for (const Bytes& b : c.Expected) {
    // The offset is printed in hexadecimal so that it can be looked up in the script as it stands.
    EXPECT_EQ(At(b.Offset, b.Text.size()), b.Text) << "at $" << std::hex << b.Offset;
  }
}

// Inside namespace varnoke a plain "testing" is varnoke::testing, the test support; Google Test's
// own names need the leading "::".
INSTANTIATE_TEST_SUITE_P(Cases, BankPlacement, ::testing::ValuesIn(kPlacedCases),
                         testing::NameField());

// ---------------------------------------------------------------------------------------------
// Statements that make no sense and segments that don't go into their bank: the run fails at
// the statement (or the segment) before anything is written.

struct FailureCase {
  const char* Name;
  std::string Script;
  // Compared whole, final line feed included, so a change in a message's wording must be made here
  // too.
  std::string Lines;  // the failure's own lines
  // Counted from 1.
  size_t Line;        // of the inject script, where the failure is placed
};

const FailureCase kFailureCases[] = {
    {"unknown bank",
     "Dispose $10 $20\nBank Low $0 $20\nStartSeg A\nInBank Lo\nString \"x\"\nEndSeg\n",
     "No \"Bank\" instruction declares the bank \"Lo\"\n", 4},
    {"names are matched as written",
     "Dispose $10 $20\nBank Low $0 $20\nStartSeg A\nInBank low\nString \"x\"\nEndSeg\n",
     "No \"Bank\" instruction declares the bank \"low\"\n", 4},
    {"segment that fits no range of its bank",
     "Dispose $10 $30\nBank Low $0 $14\nStartSeg A\nInBank Low\nString \"xxxxxxx\"\nEndSeg\n",
     "Segment 000 \"A\" (size $7) fits in no free range of bank \"Low\": the largest free stretch "
     "left there is $4\n",
     3},
    {"bank without a free range",
     "Dispose $10 $30\nBank Far $1000 $2000\nStartSeg\nInBank Far\nString \"x\"\nEndSeg\n",
     "Segment 000 (unnamed, size $1) fits in no free range of bank \"Far\": the largest free "
     "stretch left there is $0\n",
     3},
    {"segment of no bytes in a full bank",
     "Dispose $10 $14\nBank B $10 $14\nStartSeg One\nInBank B\nString \"1234\"\nEndSeg\n"
     "StartSeg Two\nInBank B\nEndSeg\n",
     "Segment 001 \"Two\" (size $0) fits in no free range of bank \"B\": the largest free stretch "
     "left there is $0\n",
     7},
    {"second segment finds its bank full",
     "Dispose $10 $18\nBank B $10 $18\nStartSeg One\nInBank B\nString \"123456\"\nEndSeg\n"
     "StartSeg Two\nInBank B\nString \"abcd\"\nEndSeg\n",
     "Segment 001 \"Two\" (size $4) fits in no free range of bank \"B\": the largest free stretch "
     "left there is $2\n",
     7},
    {"fixed segment outside its bank",
     "Bank Text $80 $C0\nStartSeg T $BE\nInBank Text\nString \"abcd\"\nEndSeg\n",
     "segment 0 \"T\" at $BE - $C2 lies outside the windows of bank \"Text\"\n", 3},
    {"fixed segment over a gap between windows",
     "Bank Text $80 $90\nBank Text $92 $A0\nStartSeg T $8E\nInBank Text\nString \"abcd\"\nEndSeg\n",
     "segment 0 \"T\" at $8E - $92 lies outside the windows of bank \"Text\"\n", 4},
    {"window that ends where it starts", "Bank Low $20 $20\n",
     "Bank \"Low\" window $20 - $20 holds no byte: its end must lie past its start\n", 1},
    {"window that ends before it starts", "Dispose $0 $10\nBank Low $40 $20\n",
     "Bank \"Low\" window $40 - $20 holds no byte: its end must lie past its start\n", 2},
    {"windows of two banks that overlap", "Bank Low $0 $20\nBank Hi $18 $40\n",
     "Bank \"Hi\" window $18 - $40 overlaps bank \"Low\" window $0 - $20: a free byte there would "
     "belong to both\n",
     2},
    {"a window inside another bank's", "Bank Big $0 $100\nBank Small $20 $30\n",
     "Bank \"Small\" window $20 - $30 overlaps bank \"Big\" window $0 - $100: a free byte there "
     "would belong to both\n",
     2},
    {"name that is a number", "Bank 1 $0 $20\n",
     "\"Bank\" instruction: the name \"1\" is a number (Bank <name> <start> <end>)\n", 1},
    {"name left out", "Bank $0 $20\n",
     "\"Bank\" instruction needs a name and 2 numbers (Bank <name> <start> <end>), found 2 "
     "operands\n",
     1},
    {"end that is no number", "Bank Low $0 High\n",
     "\"Bank\" instruction: \"High\" is not a number\n", 1},
    {"InBank outside a segment", "Bank Low $0 $20\nInBank Low\n",
     "\"InBank\" instruction found outside of segment\n", 2},
    {"InBank without a name", "Bank Low $0 $20\nStartSeg\nInBank\nEndSeg\n",
     "\"InBank\" instruction has no operand\n", 3},
    {"two banks for one segment",
     "Bank Low $0 $20\nBank Hi $40 $60\nStartSeg S\nInBank Low\nInBank Hi\nEndSeg\n",
     "Segment 0 is in bank \"Low\" already, not in bank \"Hi\"\n", 5},
};

class BankFailure : public BankRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BankFailure, FailsAtItsPlaceAndWritesNothing) {
  const FailureCase& c = GetParam();
  // Planted before the run, so that a failing run that replaced or removed the report would be
  // noticed.
  dir_.Write("Report.txt", "the old report");
  ASSERT_TRUE(Run(c.Script));
  // Only the first error is examined; later ones would pass unnoticed.
  const Diagnostic* error = FirstError();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(RenderLines(*error), c.Lines);
  // Place is optional, so its presence must be asserted before the two lines below read through
  // it.
  ASSERT_TRUE(error->Place.has_value());
  EXPECT_EQ(error->Place->File, "inject.txt");
  EXPECT_EQ(error->Place->Line, c.Line);
  EXPECT_FALSE(dir_.Exists("out.bin"));
  EXPECT_EQ(dir_.Read("Report.txt"), "the old report");
  // The size is what Run loads by default. Only the size is compared, not the bytes.
  EXPECT_EQ(image_.Size(), 0x100u) << "the loaded image is as it was";
}

// The prefix "Cases" can serve both tables because the fixture's name is part of the full test
// name.
INSTANTIATE_TEST_SUITE_P(Cases, BankFailure, ::testing::ValuesIn(kFailureCases),
                         testing::NameField());

// ---------------------------------------------------------------------------------------------
// The report.

TEST_F(BankRun, TheReportListsEachBankAfterItsOwnLines) {
  // Low's end at $20 cuts the first Dispose range and High's start at $60 the second, so the
  // report numbers four ranges, 000 to 003. High's second window meets no Dispose range; it only
  // admits the fixed segment F, which lies past the end of the 0x100-byte image and moves the
  // file's end to $212.
  ASSERT_FALSE(
      Run("Dispose $10 $30\nDispose $40 $80\nBank Low $0 $20\nBank High $60 $100\n"
          "Bank High $200 $300\n"
          "StartSeg A\nInBank High\nString \"0123456789\"\nEndSeg\n"
          "StartSeg B\nString \"abcdefghijklmnop\"\nEndSeg\n"
          "StartSeg\nInBank Low\nString \"xyzw\"\nEndSeg\n"
          "StartSeg D\nInBank High\nString \"QQ\"\nEndSeg\n"
          "StartSeg E\nString \"ee\"\nEndSeg\n"
          "StartSeg F $210\nInBank High\nString \"ff\"\nEndSeg\n"))
      << host_.output;
  // A bank's Size counts the free bytes its windows take from Dispose ranges, and Used only its
  // own floating segments there. Low has $10: Unnamed uses $4 and E, of no bank, takes $2, so Free
  // is $A and not $C. High has $20: A and D use $A + $2 = $C, which leaves $14; F is listed but
  // not counted, as it lies outside those ranges.
  EXPECT_EQ(dir_.Read("Report.txt"),
            "Fixed Segments:\n\n"
            "*Segment 005 - F: Offset $210  Size $2\n"
            "\n\nFloating Segments:\n"
            "\n*Dispose 000: Offset $10  End $20  Size $10\n"
            " *Segment 002 - *Unnamed*: Offset $10  Size $4\n"
            " *Segment 004 - E: Offset $14  Size $2\n"
            " *Unused Space: Offset $16  Size $A\n"
            "\n*Dispose 001: Offset $20  End $30  Size $10\n"
            " *Segment 001 - B: Offset $20  Size $10\n"
            " *Unused Space: Offset $30  Size $0\n"
            "\n*Dispose 002: Offset $40  End $60  Size $20\n"
            " *Unused Space: Offset $40  Size $20\n"
            "\n*Dispose 003: Offset $60  End $80  Size $20\n"
            " *Segment 000 - A: Offset $60  Size $A\n"
            " *Segment 003 - D: Offset $6A  Size $2\n"
            " *Unused Space: Offset $6C  Size $14\n"
            "\n*File End: Offset $212  Size *No Limit*\n"
            " *Remaining Available Space: Offset $212  Size *Unlimited*\n"
            "\n\nSegment\\Label Placement\n\n"
            "*Segment 000 - A: Offset $60  Size $A\n\n"
            "*Segment 001 - B: Offset $20  Size $10\n\n"
            "*Segment 002 - *Unnamed*: Offset $10  Size $4\n\n"
            "*Segment 003 - D: Offset $6A  Size $2\n\n"
            "*Segment 004 - E: Offset $14  Size $2\n\n"
            "*Segment 005 - F: Offset $210  Size $2\n\n"
            "\nBanks\n\n"
            "*Bank Low: Size $10  Used $4  Free $A\n"
            " *Window: Offset $0  End $20\n"
            " *Dispose 000: Offset $10  End $20  Size $10\n"
            " *Segment 002 - *Unnamed*: Offset $10  Size $4\n"
            " *Segments of no bank: Size $2\n"
            "\n"
            "*Bank High: Size $20  Used $C  Free $14\n"
            " *Window: Offset $60  End $100\n"
            " *Window: Offset $200  End $300\n"
            " *Dispose 003: Offset $60  End $80  Size $20\n"
            " *Segment 000 - A: Offset $60  Size $A\n"
            " *Segment 003 - D: Offset $6A  Size $2\n"
            " *Segment 005 - F: Offset $210  Size $2\n"
            "\n");
}

// Bank statements whose windows hold no free byte change no placement: the image is the same
// and the report is the same up to its section on the banks.
TEST_F(BankRun, BanksAwayFromTheRangesChangeNothingButAddTheirSection) {
  // The ranges are filled tightly so that a change would show: D's 64 bytes need the whole of $40
  // - $80, and a cut anywhere inside it would push D elsewhere.
  const std::string script =
      "Dispose $10 $30\nDispose $40 $80\nMaxSize $400\n"
      "StartSeg A\nString \"0123456789\"\nEndSeg\n"
      "StartSeg B\nString \"abcdefghijklmnop\"\nEndSeg\n"
      "StartSeg C $90\nString \"fixed\"\nEndSeg\n"
      "StartSeg D\nString \"0123456789012345678901234567890123456789012345678901234567890123\"\n"
      "EndSeg\n";
  ASSERT_FALSE(Run(script)) << host_.output;
  // Copies are taken now because the second run writes to the same two files.
  std::string image = dir_.Read("out.bin");
  std::string report = dir_.Read("Report.txt");
  // Near runs from $30 to $40, exactly the gap between the two Dispose ranges. It touches both but
  // shares no byte with either, which checks that window ends are exclusive.
  ASSERT_FALSE(Run(script + "Bank Far $1000 $2000\nBank Near $30 $40\n")) << host_.output;
  EXPECT_EQ(dir_.Read("out.bin"), image);
  std::string banked = dir_.Read("Report.txt");
  // Must hold before the lines below: substr throws when its start lies past the end of the
  // string.
  ASSERT_GE(banked.size(), report.size());
  EXPECT_EQ(banked.substr(0, report.size()), report);
  // A bank without free bytes is still listed, in the order of declaration, with its windows but
  // no Dispose or segment lines.
  EXPECT_EQ(banked.substr(report.size()),
            "\nBanks\n\n"
            "*Bank Far: Size $0  Used $0  Free $0\n"
            " *Window: Offset $1000  End $2000\n"
            "\n"
            "*Bank Near: Size $0  Used $0  Free $0\n"
            " *Window: Offset $30  End $40\n"
            "\n");
}

// The statements are read by every pass from the counting pass's records: a bank after a
// statement repeated with ',' and a name that is a statement's keyword read as they stand.
TEST_F(BankRun, AStatementKeywordMayNameABank) {
  // Both ranges could hold the two bytes, and $10 comes first, so finding them at $40 shows that
  // InBank took "String" as the bank's name. InBank also stands after the data here: it binds the
  // whole segment, not just what follows it.
  ASSERT_FALSE(
      Run("Dispose $10 $20\nDispose $40 $50\nBank String $40 $50\n"
          "StartSeg A\nBYTE 1, 2\nInBank String\nEndSeg\n"))
      << host_.output;
  EXPECT_EQ(At(0x40, 2), std::string("\x01\x02", 2));
}

}  // namespace
}  // namespace varnoke
