/*
 * Checks the text of the placement report and how it is written to Report.txt. The table cases
 * build injector tables, let a small function change them and return a Placement as if the planner
 * had run, and compare ReportText with the whole expected string. Both halves matter: the
 * placement says which segments, ranges and appended items to list, while the tables supply names,
 * addresses and labels. The later tests take one complete example through the same steps and hand
 * its text to WriteReport, looking at the file, the working folder and the failure message.
 */
#include "engine/placement/report.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "support/placement_tables.h"
#include "support/report_example.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::InWorkingFolder;
using testing::MakeTables;
using testing::SegmentSpec;

// With no fixed segments, the blank line after the first head meets the two blank lines before the
// second. Fixed segment lines, where there are some, go in after the first blank line.
const char kEmptyBegin[] = "Fixed Segments:\n\n\n\nFloating Segments:\n";

// What placement did, as a case lays it out, changing the tables as placement would.
using Outcome = std::function<Placement(InjectorTables&)>;

// Make has to run on Tables before the report is made, because it fills in the addresses that the
// report prints for floating segments.
struct ReportCase {
  const char* Name;
  InjectorTables Tables;
  Outcome Make;
  std::string Expected;  // the report's whole text
};

// The fixed segments of the tables, in table order.
std::vector<uint32_t> FixedOf(const InjectorTables& t) {
  // Holds indexes into Segments, not addresses. Call this before giving a floating segment its
  // Dest: afterwards that segment would no longer be told apart from a fixed one and would be
  // listed under both heads.
  std::vector<uint32_t> fixed;
  for (size_t i = 0; i < t.Segments.size(); ++i) {
    if (t.Segments[i].Dest != kFloating) fixed.push_back(static_cast<uint32_t>(i));
  }
  return fixed;
}

// A placement that failed before any range: the report holds the two heads only.
Placement Begun(const InjectorTables& t) {
  Placement p;
  p.Fixed = FixedOf(t);
  // Any outcome built on this counts as failed until Failure is reset, so its expected text has
  // neither the remaining space line nor the closing section of segments and labels.
  p.Failure = PlacementFailure::Overflow;
  return p;
}

// A placement that reached the end of the image and failed there before appending anything.
Placement AtTheEnd(const InjectorTables& t) {
  Placement p = Begun(t);
  p.ReachedEnd = true;
  // Takes the end as it is now, so a case that appends segments must raise t.FileEnd only after
  // this call.
  p.EndBeforeAppend = t.FileEnd;
  return p;
}

// A placement that worked, with nothing to place.
Placement Done(const InjectorTables& t) {
  Placement p = AtTheEnd(t);
  p.Failure = PlacementFailure::None;
  // Equal to EndBeforeAppend here, as nothing was appended; a case that appends sets both this and
  // the tables' FileEnd to the new end.
  p.FileEnd = t.FileEnd;
  return p;
}

std::vector<SegmentSpec> ManyFloating(size_t count) {
  return std::vector<SegmentSpec>(count, SegmentSpec{"", kFloating, 1});
}

// Builds a fresh table on each call, so a case may change its tables without affecting another
// test.
std::vector<ReportCase> ReportCases() {
  std::vector<ReportCase> cases;
  cases.push_back({"no fixed segments: the two heads follow each other",
                   MakeTables({{"A", kFloating, 4}}, {}, {}, 0x10, kNoLimit),
                   [](InjectorTables& t) { return Begun(t); }, kEmptyBegin});
  cases.push_back(
      {"fixed segments in table order, floating ones left out",
       MakeTables(
           {{"Main", 0x100, 0x20}, {"", kFloating, 4}, {"", 0x300, 0x10}, {"Tail", 0xABCDEF, 1}},
           {}, {}, 0x1000, kNoLimit),
       [](InjectorTables& t) { return Begun(t); },
       "Fixed Segments:\n\n"
       "*Segment 000 - Main: Offset $100  Size $20\n"
       "*Segment 002 - *Unnamed*: Offset $300  Size $10\n"
       "*Segment 003 - Tail: Offset $ABCDEF  Size $1\n"
       "\n\nFloating Segments:\n"});
  {
    // 0x1001 segments make 0x1000 the last index, the first that needs four hexadecimal digits;
    // index 10 shows the padding, as 00A.
    std::vector<SegmentSpec> segments = ManyFloating(0x1001);
    segments[10] = {"Ten", 0x40, 2};
    segments[0x1000] = {"", 0x50, 3};
    cases.push_back({"segment numbers: three digits at least, more when needed",
                     MakeTables(segments, {}, {}, 0x100, kNoLimit),
                     [](InjectorTables& t) { return Begun(t); },
                     "Fixed Segments:\n\n"
                     "*Segment 00A - Ten: Offset $40  Size $2\n"
                     "*Segment 1000 - *Unnamed*: Offset $50  Size $3\n"
                     "\n\nFloating Segments:\n"});
  }
  cases.push_back({"no dispose ranges: the file-end line follows the second head",
                   MakeTables({}, {}, {}, 0x400, kNoLimit),
                   [](InjectorTables& t) { return AtTheEnd(t); },
                   std::string(kEmptyBegin) + "\n*File End: Offset $400  Size *No Limit*\n"});
  cases.push_back({"a range nothing fits into",
                   MakeTables({}, {{0x20, 0x2C}, {0x1A0, 0x1A4}}, {}, 0x400, kNoLimit),
                   [](InjectorTables& t) {
                     // The entry holds the range's index, the range before placement, the segments
                     // put into it and the range afterwards. Only range 1 is entered, so range 0
                     // is missing from the text although the tables have it. With no segments
                     // placed, the unused space is the whole range: $1A4 - $1A0 = $4.
                     Placement p = Begun(t);
                     p.Ranges.push_back({1, t.DisposeRanges[1], {}, t.DisposeRanges[1], true});
                     return p;
                   },
                   std::string(kEmptyBegin) + "\n*Dispose 001: Offset $1A0  End $1A4  Size $4\n"
                                              " *Unused Space: Offset $1A0  Size $4\n"});
  cases.push_back(
      {"a range filled exactly, segments in the order they lie",
       MakeTables({{"B", kFloating, 6}, {"", kFloating, 4}}, {{0x200, 0x20A}}, {}, 0x400, kNoLimit),
       [](InjectorTables& t) {
         // The range is copied before its Start moves, since the report shows both states. Six
         // bytes at $200 lead to $206 and four more to $20A, the range's end, so the unused space
         // is still printed, with size $0.
         Placement p = Begun(t);
         DisposeRange free = t.DisposeRanges[0];
         t.Segments[0].Dest = 0x200;
         t.Segments[1].Dest = 0x206;
         t.DisposeRanges[0].Start = 0x20A;
         p.Ranges.push_back({0, free, {0, 1}, t.DisposeRanges[0], true});
         return p;
       },
       std::string(kEmptyBegin) + "\n*Dispose 000: Offset $200  End $20A  Size $A\n"
                                  " *Segment 000 - B: Offset $200  Size $6\n"
                                  " *Segment 001 - *Unnamed*: Offset $206  Size $4\n"
                                  " *Unused Space: Offset $20A  Size $0\n"});
  cases.push_back({"file end and remaining space under a limit",
                   MakeTables({{"", kFloating, 8}}, {}, {}, 0x400, 0x500),
                   [](InjectorTables& t) {
                     // Done comes first to keep $400 as the end before appending. The file-end
                     // line then shows $500 - $400 = $100, and the remaining space is counted from
                     // the new end: $500 - $408 = $F8.
                     Placement p = Done(t);
                     t.Segments[0].Dest = 0x400;
                     t.FileEnd = p.FileEnd = 0x408;
                     p.Appended = {0};
                     return p;
                   },
                   std::string(kEmptyBegin) +
                       "\n*File End: Offset $400  Size $100\n"
                       " *Segment 000 - *Unnamed*: Offset $400  Size $8\n"
                       " *Remaining Available Space: Offset $408  Size $F8\n"
                       "\n\nSegment\\Label Placement\n\n"
                       "*Segment 000 - *Unnamed*: Offset $400  Size $8\n\n"});
  // $100 - $200 is -$100, which is $FFFFFF00 as an unsigned 32-bit number.
  cases.push_back({"an image above its limit: the difference wraps in 32 bits",
                   MakeTables({}, {}, {}, 0x200, 0x100), [](InjectorTables& t) { return Done(t); },
                   std::string(kEmptyBegin) +
                       "\n*File End: Offset $200  Size $FFFFFF00\n"
                       " *Remaining Available Space: Offset $200  Size $FFFFFF00\n"
                       "\n\nSegment\\Label Placement\n\n"});
  // The end needs 33 bits; cut to 32 it would read $40000000.
  cases.push_back({"an image past 4 GiB shows its whole end",
                   MakeTables({}, {}, {}, 0x140000000ull, kNoLimit),
                   [](InjectorTables& t) { return Done(t); },
                   std::string(kEmptyBegin) +
                       "\n*File End: Offset $140000000  Size *No Limit*\n"
                       " *Remaining Available Space: Offset $140000000  Size *Unlimited*\n"
                       "\n\nSegment\\Label Placement\n\n"});
  // Names must reach the output as data, never as a format string. The label that equals its
  // segment's name is left out, and "50%x" lies at $10 + 1 = $11.
  cases.push_back(
      {"a '%' in a name is written as itself",
       MakeTables({{"100%s%d", 0x10, 2}}, {}, {{"100%s%d", 0, 0}, {"50%x", 0, 1}}, 0x20, kNoLimit),
       [](InjectorTables& t) { return Done(t); },
       "Fixed Segments:\n\n"
       "*Segment 000 - 100%s%d: Offset $10  Size $2\n"
       "\n\nFloating Segments:\n"
       "\n*File End: Offset $20  Size *No Limit*\n"
       " *Remaining Available Space: Offset $20  Size *Unlimited*\n"
       "\n\nSegment\\Label Placement\n\n"
       "*Segment 000 - 100%s%d: Offset $10  Size $2\n"
       " 50%x: $11\n"
       "\n"});
  // A label's address is its segment's Dest plus its offset: Start is $100 + 4 = $104, and Wrapped
  // is $FFFFFFF0 + $18, which keeps only $8 in 32 bits. Labels are left out by name, not by
  // offset, so the second "Code" at $30 is dropped as well. The unnamed segment's empty label
  // matches its empty name, and labels with kNoSegment appear nowhere.
  cases.push_back(
      {"labels: each under its segment, in table order, without the segment's own name",
       MakeTables({{"Code", 0x100, 0x40}, {"", 0x200, 0x10}, {"Data", 0xFFFFFFF0u, 0x20}}, {},
                  {{"Code", 0, 0},
                   {"Start", 0, 4},
                   {"", kNoSegment, 0},  // a label outside every segment
                   {"", 1, 0},           // the automatic label of an unnamed segment
                   {"Inner", 1, 8},
                   {"Code", 0, 0x30},  // bears its segment's name
                   {"End", 0, 0x3C},
                   {"Data", 2, 0},
                   {"Wrapped", 2, 0x18},  // the 32-bit address wraps
                   {"Loose", kNoSegment, 0x5}},
                  0x400, kNoLimit),
       [](InjectorTables& t) { return Done(t); },
       "Fixed Segments:\n\n"
       "*Segment 000 - Code: Offset $100  Size $40\n"
       "*Segment 001 - *Unnamed*: Offset $200  Size $10\n"
       "*Segment 002 - Data: Offset $FFFFFFF0  Size $20\n"
       "\n\nFloating Segments:\n"
       "\n*File End: Offset $400  Size *No Limit*\n"
       " *Remaining Available Space: Offset $400  Size *Unlimited*\n"
       "\n\nSegment\\Label Placement\n\n"
       "*Segment 000 - Code: Offset $100  Size $40\n"
       " Start: $104\n"
       " End: $13C\n"
       "\n"
       "*Segment 001 - *Unnamed*: Offset $200  Size $10\n"
       " Inner: $208\n"
       "\n"
       "*Segment 002 - Data: Offset $FFFFFFF0  Size $20\n"
       " Wrapped: $8\n"
       "\n"});
  return cases;
}

// The parameter is an index into ReportCases().
class ReportLinesTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ReportLinesTest, WritesTheLines) {
  // The table is a temporary that ends with this statement, so the case is moved out into an
  // object of the test's own, which Make may then change.
  ReportCase c = std::move(ReportCases()[GetParam()]);
  Placement placement = c.Make(c.Tables);
  EXPECT_EQ(ReportText(placement, c.Tables), c.Expected) << c.Name;
}

// The end of Range is exclusive, so the table's size covers its last case, and a new row is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ReportLinesTest, ::testing::Range(size_t{0}, ReportCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param_info) {
                           return testing::TestName(ReportCases()[param_info.param].Name);
                         });

using ReportFileTest = InWorkingFolder;

// The example of a complete run: one fixed segment with a label, one floating segment placed
// into a range, one appended at the end of the image.
InjectorTables ExampleTables() {
  // The range is $10 bytes long, exactly the size of segment 1, which leaves only "Text" to
  // append. Of the four labels just "Loop" is printed, at $104, since the others equal their
  // segments' names.
  return MakeTables({{"Main", 0x100, 0x20}, {"", kFloating, 0x10}, {"Text", kFloating, 8}},
                    {{0x200, 0x210}}, {{"Main", 0, 0}, {"Loop", 0, 4}, {"", 1, 0}, {"Text", 2, 0}},
                    0x400, kNoLimit);
}

// The example's placement, as the planner leaves it: the floating segment in the range, the
// other appended; complete, or failed after the appended segment.
Placement ExamplePlacement(InjectorTables& t, PlacementFailure failure) {
  // Changes the tables it is given, so each call needs fresh ones from ExampleTables: on a second
  // call the range would already start at $210 and the image end at $408.
  Placement p;
  p.Fixed = {0};
  DisposeRange free = t.DisposeRanges[0];
  t.Segments[1].Dest = 0x200;
  t.DisposeRanges[0].Start = 0x210;
  p.Ranges.push_back({0, free, {1}, t.DisposeRanges[0], true});
  p.ReachedEnd = true;
  // Must precede the raising of t.FileEnd below, or the file-end line would show $408 in place of
  // $400.
  p.EndBeforeAppend = t.FileEnd;
  t.Segments[2].Dest = 0x400;
  t.FileEnd = p.FileEnd = 0x408;
  p.Appended = {2};
  p.Failure = failure;
  return p;
}

// The text is compared before it is written, which tells a wrong report from a wrong write. A
// successful write also leaves the front end's output empty.
TEST_F(ReportFileTest, TheExampleComesOutExactly) {
  dir_.Write("Report.txt", "an older, longer report that must not shine through\n");
  InjectorTables tables = ExampleTables();
  std::string text = ReportText(ExamplePlacement(tables, PlacementFailure::None), tables);
  EXPECT_EQ(text, testing::kExampleReport);
  ASSERT_FALSE(Failed(WriteReport(engine_, text)));
  EXPECT_EQ(dir_.Read("Report.txt"), testing::kExampleReport);
  EXPECT_EQ(host_.output, "");
}

TEST_F(ReportFileTest, AFailedPlacementReportsWhatWasPlaced) {
  InjectorTables tables = ExampleTables();
  std::string expected = testing::kExampleReport;
  // A failed run has the same text up to the remaining space line: the filled range and the
  // appended segment stay, and all that follows is cut. Should the example lose that line, find
  // gives npos and resize throws, so the test can't pass by accident.
  expected.resize(expected.find(" *Remaining"));
  EXPECT_EQ(ReportText(ExamplePlacement(tables, PlacementFailure::Overflow), tables), expected);
}

// Looks in both folders, as a report written to the folder the engine started in would otherwise
// go unnoticed.
TEST_F(ReportFileTest, TheReportGoesIntoTheWorkingFolder) {
  platform_.AddFolder("/elsewhere");
  ASSERT_FALSE(Failed(engine_.ChangeWorkingFolder("/elsewhere")));
  ASSERT_FALSE(Failed(WriteReport(engine_, "text\n")));
  EXPECT_EQ(platform_.File("/elsewhere/Report.txt"), "text\n");
  EXPECT_FALSE(dir_.Exists("Report.txt"));
}

// The failure has to show in three places: the returned status, the message naming the file, and a
// platform left as it was, with the folder still there and no output open.
TEST_F(ReportFileTest, AnUnwritableReportSaysSoAndFails) {
  platform_.AddFolder(dir_ / "Report.txt");  // a folder can't be replaced by it
  EXPECT_TRUE(Failed(WriteReport(engine_, testing::kExampleReport)));
  engine_.EndFailure();  // its message, which the batch's place would follow
  EXPECT_EQ(host_.output,
            "Can't write file: Report.txt\n"
            "The disk may be full, or the file may be write protected\n");
  EXPECT_TRUE(platform_.ExistingFolder(dir_ / "Report.txt"));
  EXPECT_EQ(platform_.open_outputs, 0) << "nothing is left behind beside it";
}

}  // namespace
}  // namespace varnoke
