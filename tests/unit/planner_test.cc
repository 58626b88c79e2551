/*
 * Checks how floating segments are fitted into free "dispose" ranges and how the result is
 * reported, mostly from tables of named cases with exact expected values. The checks follow the
 * planner's own path: pick the best subset of sizes for a range, merge the ranges and cut them at
 * bank windows, place every segment, then write the report. A fast subset search and a plain
 * enumeration run on the same input and must agree on positions, offsets and report text. Random
 * workloads with fixed seeds widen that comparison. Placement writes its results into the tables
 * it is given, so each run under comparison builds its own.
 */
#include "engine/placement/planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "engine/placement/report.h"
#include "support/memory_platform.h"
#include "support/placement_tables.h"
#include "support/report_example.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::InWorkingFolder;
using testing::MakeTables;
using testing::SegmentSpec;

using Positions = std::vector<size_t>;

// ---------------------------------------------------------------------------------------------
// The best-subset choice, by the fast search and by the enumeration it must agree with.

struct SubsetCase {
  const char* Name;
  std::vector<uint32_t> Sizes;
  // 64 bits wide although each size has 32, because a total can pass 4 GiB: two sizes of
  // 0xFFFFFFFF need exactly 0x1FFFFFFFE bytes.
  uint64_t FreeSpace;
  // Indexes into Sizes, not the sizes themselves, in ascending order. The vectors are compared
  // whole, so the right set in another order fails as well.
  Positions Expected;
};

// The cases fix the order of the rules. The largest total that doesn't exceed the free space wins,
// then the fewest members, then the earliest positions, and zero sizes are left out. With {4, 1,
// 1, 2, 9, 9} and 6 bytes free, both 4+1+1 and 4+2 give 6, so the pair {0, 3} wins. With {5, 4, 2,
// 1, 3} and 6 bytes, 5+1 and 4+2 are both pairs, and {0, 3} comes before {1, 2} because position 0
// is earlier.
const SubsetCase kSubsetCases[] = {
    {"pair 6 and 4 fills the range", {8, 6, 5, 4, 3}, 10, {1, 3}},
    {"one member beats two of the same total", {3, 5, 2}, 5, {1}},
    {"first of two equal sizes", {4, 4}, 4, {0}},
    {"no candidates", {}, 10, {}},
    {"zero sizes are never chosen", {0, 0}, 10, {}},
    {"zero sizes are left out of a fitting set", {0, 3, 0}, 10, {1}},
    {"everything fits, zeros left out", {1, 0, 2}, 6, {0, 2}},
    {"everything fits exactly", {1, 2, 3}, 6, {0, 1, 2}},
    {"nothing fits", {11, 12}, 10, {}},
    {"no free space", {5, 1}, 0, {}},
    {"earliest positions among equal pairs", {2, 3, 3, 2}, 5, {0, 1}},
    {"best pair across both halves", {4, 1, 1, 2, 9, 9}, 6, {0, 3}},
    {"first pair is not the earliest set", {5, 4, 2, 1, 3}, 6, {0, 3}},
    {"fewest members before earliest positions", {1, 1, 1, 3}, 3, {3}},
    {"largest total below the free space", {7, 7, 7}, 20, {0, 1}},
    {"sum that wraps in 32 bits does not fit", {0x80000000u, 0x80000000u}, 0xFFFFFFFFu, {0}},
    {"largest sizes", {0xFFFFFFFFu, 1, 0xFFFFFFFFu}, 0xFFFFFFFFu, {0}},
    {"free space beyond 32 bits", {0xFFFFFFFFu, 0xFFFFFFFFu}, 0x1FFFFFFFEull, {0, 1}},
    {"twenty that all fit", std::vector<uint32_t>(20, 1), 100, {0,  1,  2,  3,  4,  5,  6,
                                                                7,  8,  9,  10, 11, 12, 13,
                                                                14, 15, 16, 17, 18, 19}},
    {"twenty of which fifteen fit",
     std::vector<uint32_t>(20, 2),
     30,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
};

// An empty fixture that lets two test bodies share one table: each case runs once through the fast
// search and once through the enumeration, so a wrong expectation shows up in both.
class ChooseBestSubsetTest : public ::testing::TestWithParam<SubsetCase> {};

TEST_P(ChooseBestSubsetTest, FastSearchChoosesTheSubset) {
  const SubsetCase& c = GetParam();
  EXPECT_EQ(ChooseBestSubset(c.Sizes, c.FreeSpace), c.Expected) << c.Name;
}

TEST_P(ChooseBestSubsetTest, EnumerationChoosesTheSubset) {
  const SubsetCase& c = GetParam();
  EXPECT_EQ(ChooseBestSubsetByEnumeration(c.Sizes, c.FreeSpace), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseBestSubsetTest, ::testing::ValuesIn(kSubsetCases),
                         testing::NameField());

// How the random lists are drawn: each shape aims at a kind of tie or limit.
enum class Shape { SmallWithTies, NearFreeSpace, NearFourGiB, AnyWidth };

struct RandomProfile {
  const char* Name;
  Shape Kind;
  // Each profile starts its own generator from this, so a failure can be repeated with the same
  // standard library. The standard fixes the output of mt19937 but not that of
  // uniform_int_distribution, so another library may draw other lists.
  uint32_t Seed;
  int Cases;
  size_t MinCount;
  // Inclusive, as is MinCount. The number of subsets doubles with each size, and a list of 20 has
  // 1,048,576 of them, so the profiles with full lists run 4 or 6 cases where the short ones run
  // 800 or 1500.
  size_t MaxCount;
};

const RandomProfile kRandomProfiles[] = {
    {"small sizes, many equal, zeros", Shape::SmallWithTies, 1, 1500, 0, 14},
    {"sizes near the free space", Shape::NearFreeSpace, 2, 800, 0, 14},
    {"sizes near 4 GiB", Shape::NearFourGiB, 3, 800, 0, 14},
    {"any 32-bit sizes", Shape::AnyWidth, 4, 800, 0, 14},
    {"full lists, small sizes", Shape::SmallWithTies, 5, 6, 20, 20},
    {"full lists, near the free space", Shape::NearFreeSpace, 6, 4, 20, 20},
    {"full lists, near 4 GiB", Shape::NearFourGiB, 7, 4, 20, 20},
    {"odd lengths", Shape::SmallWithTies, 8, 6, 17, 19},
};

struct Drawn {
  std::vector<uint32_t> Sizes;
  uint64_t FreeSpace;
};

// Draws the free space first and then count sizes, all from the caller's generator. The generator
// moves on from case to case, so adding or reordering a draw here changes every later case of the
// profile.
Drawn Draw(std::mt19937& random, Shape shape, size_t count) {
  // The bound must be at least 1: a bound of 0 would make bound - 1 wrap to the largest 64-bit
  // value.
  auto below = [&](uint64_t bound) {  // 0 .. bound - 1
    return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
  };
  Drawn d;
  switch (shape) {
    case Shape::SmallWithTies:
      d.FreeSpace = below(40);
      // Sizes run from 0 to 8, so a list of ten or more must repeat one. That brings out the tie
      // rules and the zero sizes, against a free space of 0 to 39 that long lists often exceed.
      for (size_t i = 0; i < count; ++i) d.Sizes.push_back(static_cast<uint32_t>(below(9)));
      break;
    case Shape::NearFreeSpace: {
      d.FreeSpace = 4 + below(1000);
      for (size_t i = 0; i < count; ++i) {
        // One size in three on average is drawn around half the free space, so that pairs compete
        // with single sizes. For a free space of 100 the sizes are 97 to 103 or 47 to 53: a single
        // 99 loses to 48+52, which fills the range.
        uint64_t near = below(3) == 0 ? d.FreeSpace / 2 : d.FreeSpace;
        d.Sizes.push_back(static_cast<uint32_t>(near + below(7) - 3));
      }
      break;
    }
    case Shape::NearFourGiB:
      d.FreeSpace = below(2) ? 0xFFFFFFFFull : 0xFFFFFFFFull - below(16);
      for (size_t i = 0; i < count; ++i) {
        // Bases near 4 GiB and 2 GiB put sums on both sides of the 32-bit limit. 0x80000000 +
        // 0x7FFFFFFF is 0xFFFFFFFF and may just fit, while 0x80000000 twice is 0x100000000, which
        // 32-bit arithmetic would take for 0.
        uint64_t base = below(2) ? 0xFFFFFFFFull : 0x80000000ull;
        d.Sizes.push_back(static_cast<uint32_t>(base - below(8)));
      }
      break;
    case Shape::AnyWidth:
      d.FreeSpace = below(0x100000000ull);
      for (size_t i = 0; i < count; ++i) {
        // The random shift of 0 to 31 bits spreads the sizes over all magnitudes. Without it about
        // half of them would be 2 GiB or more, and small sizes would hardly occur.
        d.Sizes.push_back(static_cast<uint32_t>(below(0x100000000ull) >> below(32)));
      }
      break;
  }
  return d;
}

class RandomSubsetTest : public ::testing::TestWithParam<RandomProfile> {};

TEST_P(RandomSubsetTest, FastSearchAgreesWithEnumeration) {
  const RandomProfile& p = GetParam();
  std::mt19937 random(p.Seed);
  for (int i = 0; i < p.Cases; ++i) {
    size_t count = std::uniform_int_distribution<size_t>(p.MinCount, p.MaxCount)(random);
    Drawn d = Draw(random, p.Kind, count);
    Positions fast = ChooseBestSubset(d.Sizes, d.FreeSpace);
    Positions oracle = ChooseBestSubsetByEnumeration(d.Sizes, d.FreeSpace);
    // Stops the profile at the first disagreement. The case number alone doesn't give the list
    // back: the generator has to run through all earlier cases from the seed to reach the same
    // state.
    ASSERT_EQ(fast, oracle) << p.Name << ", case " << i << ", free space " << d.FreeSpace << ", "
                            << count << " sizes";
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RandomSubsetTest, ::testing::ValuesIn(kRandomProfiles),
                         testing::NameField());

// ---------------------------------------------------------------------------------------------
// Merging the dispose ranges.

struct MergeCase {
  const char* Name;
  std::vector<DisposeRange> Ranges;
  // False when the merge must refuse the table. The ranges are then not looked at afterwards, and
  // the message in Output is what tells one refusal from another.
  bool Usable;
  std::vector<DisposeRange> Expected;  // when usable
  std::string Output;
};

// End is exclusive, so ranges touch when one's End equals another's Start, and a joined chain
// takes the table position of its first member. In the chain case, 0x300-0x400 is second in the
// table and the two ranges below it come later, so 0x100-0x400 ends up second. Of ranges with the
// same start the first stays, even when it is the shorter. Overlap is judged after joining, which
// is why one message names $100 - $300, a range that no entry holds by itself.
const MergeCase kMergeCases[] = {
    {"empty table", {}, true, {}, ""},
    {"two touching", {{0x100, 0x200}, {0x200, 0x300}}, true, {{0x100, 0x300}}, ""},
    {"two touching, reversed", {{0x200, 0x300}, {0x100, 0x200}}, true, {{0x100, 0x300}}, ""},
    {"three ascending",
     {{0x100, 0x200}, {0x200, 0x300}, {0x300, 0x400}},
     true,
     {{0x100, 0x400}},
     ""},
    {"three descending",
     {{0x300, 0x400}, {0x200, 0x300}, {0x100, 0x200}},
     true,
     {{0x100, 0x400}},
     ""},
    {"three mixed", {{0x200, 0x300}, {0x300, 0x400}, {0x100, 0x200}}, true, {{0x100, 0x400}}, ""},
    {"chain joined across the table, other ranges keep their place",
     {{0x500, 0x600}, {0x300, 0x400}, {0x10, 0x20}, {0x100, 0x200}, {0x200, 0x300}},
     true,
     {{0x500, 0x600}, {0x100, 0x400}, {0x10, 0x20}},
     ""},
    {"two chains keep the order of their first members",
     {{0x900, 0x980}, {0x100, 0x180}, {0x880, 0x900}, {0x180, 0x200}},
     true,
     {{0x880, 0x980}, {0x100, 0x200}},
     ""},
    {"ranges that do not touch keep their order",
     {{0x300, 0x380}, {0x100, 0x180}, {0x200, 0x280}},
     true,
     {{0x300, 0x380}, {0x100, 0x180}, {0x200, 0x280}},
     ""},
    {"same range twice", {{0x100, 0x200}, {0x100, 0x200}}, true, {{0x100, 0x200}}, ""},
    {"same start, the first is kept", {{0x100, 0x200}, {0x100, 0x180}}, true, {{0x100, 0x200}}, ""},
    {"same start, the first is kept whatever its end",
     {{0x100, 0x180}, {0x100, 0x200}},
     true,
     {{0x100, 0x180}},
     ""},
    {"a chain whose members touch at one point",
     {{0x100, 0x200}, {0x200, 0x300}, {0x200, 0x250}},
     true,
     {{0x100, 0x300}},
     ""},
    {"an empty range inside another holds no byte",
     {{0x100, 0x200}, {0x150, 0x150}},
     true,
     {{0x100, 0x200}, {0x150, 0x150}},
     ""},
    {"range that ends below its start",
     {{0x100, 0x200}, {0x300, 0x280}},
     false,
     {},
     "Dispose range $300 - $280 ends before it starts\n"},
    {"ranges that overlap",
     {{0x100, 0x200}, {0x180, 0x280}},
     false,
     {},
     "Dispose ranges $100 - $200 and $180 - $280 overlap: segments would be placed over each "
     "other\n"},
    {"ranges that overlap after joining",
     {{0x100, 0x200}, {0x200, 0x300}, {0x280, 0x400}},
     false,
     {},
     "Dispose ranges $100 - $300 and $280 - $400 overlap: segments would be placed over each "
     "other\n"},
    {"a range inside another",
     {{0x400, 0x410}, {0x100, 0x200}},
     true,
     {{0x400, 0x410}, {0x100, 0x200}},
     ""},
    {"a range wholly inside another",
     {{0x100, 0x200}, {0x120, 0x140}},
     false,
     {},
     "Dispose ranges $100 - $200 and $120 - $140 overlap: segments would be placed over each "
     "other\n"},
};

class MergeDisposeRangesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeDisposeRangesTest, MergesOrRefuses) {
  const MergeCase& c = GetParam();
  testing::TestFrontEnd host;
  testing::MemoryPlatform platform;
  Engine engine(host, platform);
  InjectorTables tables;
  tables.DisposeRanges = c.Ranges;
  Status merged = MergeDisposeRanges(engine, tables);
  // Has to come before the output is compared, since the failure's message is expected to be
  // complete only after it. It runs after a success too, where the expected output is empty, so it
  // must add nothing then.
  engine.EndFailure();
  EXPECT_EQ(!Failed(merged), c.Usable) << c.Name;
  EXPECT_EQ(host.output, c.Output) << c.Name;
  if (!c.Usable) return;
  // An assertion rather than an expectation, because the loop below indexes both vectors up to the
  // expected count.
  ASSERT_EQ(tables.DisposeRanges.size(), c.Expected.size()) << c.Name;
  for (size_t i = 0; i < c.Expected.size(); ++i) {
    EXPECT_EQ(tables.DisposeRanges[i].Start, c.Expected[i].Start) << c.Name << " range " << i;
    EXPECT_EQ(tables.DisposeRanges[i].End, c.Expected[i].End) << c.Name << " range " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeDisposeRangesTest, ::testing::ValuesIn(kMergeCases),
                         testing::NameField());

// ---------------------------------------------------------------------------------------------
// Cutting the merged ranges at the banks' windows.

// A bank of windows, for the tables of a test.
Bank BankOf(std::string name, std::vector<std::pair<uint32_t, uint32_t>> windows) {
  Bank bank{std::move(name), {}};
  // The windows go in as given, in the same order and without joining, so windows that touch or
  // overlap reach the code under test as they are.
  for (auto [start, end] : windows) bank.Windows.push_back({start, end, kNoPlace});
  return bank;
}

struct CutCase {
  const char* Name;
  std::vector<DisposeRange> Ranges;  // before merging
  std::vector<Bank> Banks;
  // Bank is an index into Banks. An entry that leaves it out takes the member's default, and that
  // must equal what the cut gives to a part outside every window.
  std::vector<DisposeRange> Expected;  // Start, End, Place, Bank
};

// Each range is split at the window edges, and each part keeps the Place of the range it came
// from: 0x100-0x200 with Place 3 and a window from 0x180 gives two parts, both with Place 3, the
// second in bank 0. Joining comes first. In the case on order, 0x100-0x200 and 0x200-0x280 become
// 0x100-0x280, which the window then cuts at 0x180. The two parts touch but stay apart, because
// one belongs to a bank and the other doesn't.
const CutCase kCutCases[] = {
    {"no banks leave the ranges as they were",
     {{0x300, 0x380, 7}, {0x100, 0x200, 9}},
     {},
     {{0x300, 0x380, 7}, {0x100, 0x200, 9}}},
    {"a window over the range's end",
     {{0x100, 0x200, 3}},
     {BankOf("A", {{0x180, 0x300}})},
     {{0x100, 0x180, 3}, {0x180, 0x200, 3, 0}}},
    {"a window over the range's start",
     {{0x100, 0x200, 3}},
     {BankOf("A", {{0x0, 0x140}})},
     {{0x100, 0x140, 3, 0}, {0x140, 0x200, 3}}},
    {"a window inside the range",
     {{0x100, 0x200}},
     {BankOf("A", {{0x140, 0x160}})},
     {{0x100, 0x140}, {0x140, 0x160, kNoPlace, 0}, {0x160, 0x200}}},
    {"a window on the range's own edges",
     {{0x100, 0x200}},
     {BankOf("A", {{0x100, 0x200}})},
     {{0x100, 0x200, kNoPlace, 0}}},
    {"a window around the range",
     {{0x100, 0x200}},
     {BankOf("A", {{0x0, 0x1000}})},
     {{0x100, 0x200, kNoPlace, 0}}},
    {"a window away from the range",
     {{0x100, 0x200}},
     {BankOf("A", {{0x200, 0x300}})},
     {{0x100, 0x200}}},
    {"windows of two banks side by side",
     {{0x100, 0x200}},
     {BankOf("A", {{0x0, 0x150}}), BankOf("B", {{0x150, 0x1000}})},
     {{0x100, 0x150, kNoPlace, 0}, {0x150, 0x200, kNoPlace, 1}}},
    {"windows of one bank that touch make one part",
     {{0x100, 0x200}},
     {BankOf("A", {{0x120, 0x150}, {0x150, 0x180}})},
     {{0x100, 0x120}, {0x120, 0x180, kNoPlace, 0}, {0x180, 0x200}}},
    {"windows of one bank that overlap make one part",
     {{0x100, 0x200}},
     {BankOf("A", {{0x120, 0x160}, {0x140, 0x180}})},
     {{0x100, 0x120}, {0x120, 0x180, kNoPlace, 0}, {0x180, 0x200}}},
    {"the gap between two windows of a bank is no bank's",
     {{0x100, 0x200}},
     {BankOf("A", {{0x0, 0x120}, {0x180, 0x400}})},
     {{0x100, 0x120, kNoPlace, 0}, {0x120, 0x180}, {0x180, 0x200, kNoPlace, 0}}},
    {"the parts keep the order of the merged ranges",
     {{0x300, 0x400}, {0x100, 0x200}, {0x200, 0x280}},
     {BankOf("A", {{0x180, 0x380}})},
     {{0x300, 0x380, kNoPlace, 0}, {0x380, 0x400}, {0x100, 0x180}, {0x180, 0x280, kNoPlace, 0}}},
    {"an empty range stays as it is",
     {{0x150, 0x150}},
     {BankOf("A", {{0x100, 0x200}})},
     {{0x150, 0x150}}},
};

class CutAtBanksTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtBanksTest, CutsTheMergedRanges) {
  const CutCase& c = GetParam();
  testing::TestFrontEnd host;
  testing::MemoryPlatform platform;
  Engine engine(host, platform);
  InjectorTables tables;
  tables.DisposeRanges = c.Ranges;
  // Must be set before the merge, because the same call joins the ranges and cuts them at these
  // windows.
  tables.Banks = c.Banks;
  ASSERT_FALSE(Failed(MergeDisposeRanges(engine, tables))) << host.output;
  ASSERT_EQ(tables.DisposeRanges.size(), c.Expected.size());
  for (size_t i = 0; i < c.Expected.size(); ++i) {
    const DisposeRange& got = tables.DisposeRanges[i];
    const DisposeRange& want = c.Expected[i];
    EXPECT_EQ(got.Start, want.Start) << "part " << i;
    EXPECT_EQ(got.End, want.End) << "part " << i;
    EXPECT_EQ(got.Place, want.Place) << "part " << i;
    EXPECT_EQ(got.Bank, want.Bank) << "part " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CutAtBanksTest, ::testing::ValuesIn(kCutCases),
                         testing::NameField());

// ---------------------------------------------------------------------------------------------
// Placing the segments.

std::vector<SegmentSpec> Floating(std::vector<uint32_t> sizes) {
  std::vector<SegmentSpec> segments;
  for (uint32_t size : sizes) segments.push_back({"", kFloating, size});
  return segments;
}

// Takes the first list by value, so it can be extended and returned without changing the caller's.
// Segments of the second list are numbered on from the end of the first.
std::vector<SegmentSpec> Join(std::vector<SegmentSpec> a, const std::vector<SegmentSpec>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Offsets from start on, one after another, of segments of the given sizes.
std::vector<uint32_t> BackToBack(uint32_t start, std::vector<uint32_t> sizes) {
  std::vector<uint32_t> offsets;
  for (uint32_t size : sizes) {
    offsets.push_back(start);
    start += size;
  }
  return offsets;
}

// Does for expected offsets what Join does for segments: the two lists have to be put together in
// the same order for Dests to line up with Segments.
std::vector<uint32_t> Concat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct PlacementCase {
  const char* Name;
  std::vector<SegmentSpec> Segments;
  // Filled in table order, from at most twenty candidates at a time. With 25 one-byte segments the
  // first twenty all fit, so the same range gets a second selection. With twenty of 3 bytes and
  // five of 1 byte, the 50-byte range takes sixteen (48 bytes) and is then finished: the 2 bytes
  // left stay empty although one-byte segments wait. The 10-byte range then takes 3+3+3+1.
  std::vector<DisposeRange> Ranges;
  uint64_t ImageSize;
  // The last allowed end is the limit itself: 0xF0 + 0x10 = 0x100 passes a limit of 0x100, and
  // 0xF0 + 0x11 fails. With kNoLimit an end past 0xFFFFFFFF still fails. An image already above
  // the limit is accepted when floating segments go into ranges inside it, but with a fixed
  // segment it is refused.
  uint32_t Limit;
  bool Fails;
  // After a failure the segment that broke the limit has its offset already, while those not yet
  // reached still hold kFloating.
  std::vector<uint32_t> Dests;  // every segment's Dest afterwards
  // The end reached, even on failure: a segment of 0x11 bytes appended at 0xF0 leaves 0x101 here.
  // It needs 64 bits because both images and failing ends can lie past 4 GiB.
  uint64_t FileEnd;
  std::string Output;
};

// In the first case the range has 10 bytes. Sizes 6 and 4 fill it, so segment 1 goes to 0x100 and
// segment 3 to 0x106. The others are appended in table order from the image end 0x1000: 8 bytes at
// 0x1000, 5 at 0x1008 and 3 at 0x100D, which makes the file end 0x1010. A zero-size segment isn't
// put into a range: it takes the image end at its turn, so after 0x30 appended bytes it lies at
// 0x130, the same offset as the segment behind it.
const PlacementCase kPlacementCases[] = {
    {"the placement example",
     Floating({8, 6, 5, 4, 3}),
     {{0x100, 0x10A}},
     0x1000,
     kNoLimit,
     false,
     {0x1000, 0x100, 0x1008, 0x106, 0x100D},
     0x1010,
     ""},
    {"25 one-byte segments: a second selection after twenty",
     Floating(std::vector<uint32_t>(25, 1)),
     {{0x200, 0x264}},
     0x1000,
     kNoLimit,
     false,
     BackToBack(0x200, std::vector<uint32_t>(25, 1)),
     0x1000,
     ""},
    {"45 one-byte segments: three selections",
     Floating(std::vector<uint32_t>(45, 1)),
     {{0x200, 0x264}},
     0x1000,
     kNoLimit,
     false,
     BackToBack(0x200, std::vector<uint32_t>(45, 1)),
     0x1000,
     ""},
    {"first twenty do not all fit: later segments wait for the next range",
     Join(Floating(std::vector<uint32_t>(20, 3)), Floating(std::vector<uint32_t>(5, 1))),
     {{0, 50}, {100, 110}},
     0x1000,
     kNoLimit,
     false,
     Concat(BackToBack(0, std::vector<uint32_t>(16, 3)),
            {100, 103, 106, 0x1000, 109, 0x1003, 0x1004, 0x1005, 0x1006}),
     0x1007,
     ""},
    {"no dispose ranges: appended in table order",
     Floating({4, 2, 9}),
     {},
     0x50,
     kNoLimit,
     false,
     {0x50, 0x54, 0x56},
     0x5F,
     ""},
    {"no floating segments",
     {{"A", 0x10, 4}},
     {{0x20, 0x30}},
     0x40,
     kNoLimit,
     false,
     {0x10},
     0x40,
     ""},
    {"larger than every range: appended",
     Floating({0x20, 4}),
     {{0x10, 0x18}, {0x30, 0x40}},
     0x100,
     kNoLimit,
     false,
     {0x100, 0x10},
     0x120,
     ""},
    {"equal sizes: the first goes into the range",
     Floating({4, 4}),
     {{0x10, 0x14}},
     0x100,
     kNoLimit,
     false,
     {0x10, 0x100},
     0x104,
     ""},
    {"zero size: appended at the image end of that moment",
     Floating({4, 0, 2}),
     {{0x10, 0x20}},
     0x100,
     kNoLimit,
     false,
     {0x10, 0x100, 0x14},
     0x100,
     ""},
    {"zero size after appended segments",
     Floating({0x30, 0, 2}),
     {},
     0x100,
     kNoLimit,
     false,
     {0x100, 0x130, 0x130},
     0x132,
     ""},
    {"fixed segment beyond the image raises the end; appended segments follow",
     Join({{"F", 0x180, 0x20}}, Floating({4})),
     {},
     0x100,
     kNoLimit,
     false,
     {0x180, 0x1A0},
     0x1A4,
     ""},
    {"fixed segment ends exactly at the limit",
     {{"F", 0xF0, 0x10}},
     {},
     0x80,
     0x100,
     false,
     {0xF0},
     0x100,
     ""},
    {"fixed segment ends one past the limit",
     {{"F", 0xF0, 0x11}},
     {},
     0x80,
     0x100,
     true,
     {0xF0},
     0x101,
     "Unable to fit data.\n"
     "Size 0x101 excedes max of 0x100\n"},
    {"fixed segment inside an image above the limit",
     {{"F", 0x10, 0x10}},
     {},
     0x200,
     0x100,
     true,
     {0x10},
     0x200,
     "Unable to fit data.\n"
     "Size 0x200 excedes max of 0x100\n"},
    {"appended segment ends exactly at the limit",
     Floating({0x10}),
     {},
     0xF0,
     0x100,
     false,
     {0xF0},
     0x100,
     ""},
    {"appended segment ends one past the limit",
     Floating({0x11, 1}),
     {},
     0xF0,
     0x100,
     true,
     {0xF0, kFloating},
     0x101,
     "Unable to fit data.\n"
     "Size 0x101 excedes max of 0x100\n"},
    {"image above the limit with nothing appended",
     Floating({4}),
     {{0x10, 0x20}},
     0x200,
     0x100,
     false,
     {0x10},
     0x200,
     ""},
    {"range beyond the image end raises it",
     Floating({0x40, 8}),
     {{0xF0, 0x200}},
     0x100,
     kNoLimit,
     false,
     {0xF0, 0x130},
     0x138,
     ""},
    {"range beyond the image end, within the limit",
     Floating({0x40}),
     {{0xF0, 0x200}},
     0x100,
     0x130,
     false,
     {0xF0},
     0x130,
     ""},
    {"range beyond the image end, past the limit",
     Floating({0x40, 8}),
     {{0xF0, 0x200}},
     0x100,
     0x120,
     true,
     {0xF0, kFloating},
     0x130,
     "Unable to fit data.\n"
     "Size 0x130 excedes max of 0x120\n"},
    {"range inside an image above the limit",
     Floating({0x10}),
     {{0x10, 0x20}},
     0x200,
     0x100,
     false,
     {0x10},
     0x200,
     ""},
    {"fixed segment ends at the last 32-bit offset",
     {{"F", 0xFFFFFF00u, 0xFF}},
     {},
     0x100,
     kNoLimit,
     false,
     {0xFFFFFF00u},
     0xFFFFFFFFull,
     ""},
    {"fixed segment ends beyond 4 GiB",
     {{"F", 0xFFFFFF00u, 0x200}},
     {},
     0x100,
     kNoLimit,
     true,
     {0xFFFFFF00u},
     0x100000100ull,
     "Unable to fit data.\n"
     "Size 0x100000100 excedes max of 0xFFFFFFFF\n"},
    {"appended segment ends at the last 32-bit offset",
     Floating({0xF}),
     {},
     0xFFFFFFF0u,
     kNoLimit,
     false,
     {0xFFFFFFF0u},
     0xFFFFFFFFull,
     ""},
    {"appended segment ends beyond 4 GiB",
     Floating({0x10}),
     {},
     0xFFFFFFF0u,
     kNoLimit,
     true,
     {0xFFFFFFF0u},
     0x100000000ull,
     "Unable to fit data.\n"
     "Size 0x100000000 excedes max of 0xFFFFFFFF\n"},
    {"huge appended segments whose 32-bit sum would wrap",
     Floating({0x80000000u, 0x80000000u}),
     {},
     0,
     kNoLimit,
     true,
     {0, 0x80000000u},
     0x100000000ull,
     "Unable to fit data.\n"
     "Size 0x100000000 excedes max of 0xFFFFFFFF\n"},
    {"fixed segment inside an image past 4 GiB",
     {{"F", 0x10, 0x10}},
     {},
     0x140000000ull,
     kNoLimit,
     false,
     {0x10},
     0x140000000ull,
     ""},
    {"nothing can be appended to an image past 4 GiB",
     Floating({1}),
     {},
     0x140000000ull,
     kNoLimit,
     true,
     {kFloating},
     0x140000000ull,
     "Unable to fit data.\n"
     "Size 0x140000000 excedes max of 0xFFFFFFFF\n"},
};

// The working-folder fixture is already a test class, so the parameter comes in through
// WithParamInterface: TestWithParam would bring in a second test base.
class PlacementTest : public InWorkingFolder,
                      public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PlacesEverySegment) {
  const PlacementCase& c = GetParam();
  InjectorTables tables = MakeTables(c.Segments, c.Ranges, c.ImageSize, c.Limit);
  EXPECT_EQ(Failed(PlaceAndReport(engine_, tables)), c.Fails) << c.Name;
  // Ends the failure so that its message is in the output compared next. Dest and FileEnd are
  // checked for failing cases too, as they must show how far the placement got.
  engine_.EndFailure();
  EXPECT_EQ(host_.output, c.Output) << c.Name;
  EXPECT_EQ(tables.FileEnd, c.FileEnd) << c.Name;
  ASSERT_EQ(c.Dests.size(), tables.Segments.size()) << c.Name;
  for (size_t i = 0; i < c.Dests.size(); ++i) {
    EXPECT_EQ(tables.Segments[i].Dest, c.Dests[i]) << c.Name << ", segment " << i;
  }
}

TEST_P(PlacementTest, EnumerationPlacesTheSame) {
  const PlacementCase& c = GetParam();
  InjectorTables fast = MakeTables(c.Segments, c.Ranges, c.ImageSize, c.Limit);
  InjectorTables slow = MakeTables(c.Segments, c.Ranges, c.ImageSize, c.Limit);
  // Calls the placement directly with each search, since PlaceAndReport takes no search to use.
  // Two equal tables are needed because placing changes the offsets, the ranges and the file end.
  Placement fast_placement = PlaceSegments(fast, &ChooseBestSubset);
  Placement slow_placement = PlaceSegments(slow, &ChooseBestSubsetByEnumeration);
  EXPECT_EQ(fast_placement.Failure, slow_placement.Failure) << c.Name;
  // The rendered reports are compared as well, including those of failed placements, so a
  // difference in unused space or in the order of segments shows up and not just one in the
  // outcome.
  EXPECT_EQ(ReportText(fast_placement, fast), ReportText(slow_placement, slow)) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         testing::NameField());

using PlacementReportFileTest = InWorkingFolder;

TEST_F(PlacementReportFileTest, TheExampleReportIsWritten) {
  // The range has 16 bytes and the floating sizes are 16 and 8. The unnamed segment fills the
  // range at 0x200, so "Text" is appended at the image end, 0x400, and the example shows both ways
  // of placing.
  InjectorTables tables =
      MakeTables({{"Main", 0x100, 0x20}, {"", kFloating, 0x10}, {"Text", kFloating, 8}},
                 {{0x200, 0x210}}, 0x400, kNoLimit);
  tables.Labels = {{"Main", 0, 0}, {"Loop", 0, 4}, {"", 1, 0}, {"Text", 2, 0}};
  ASSERT_FALSE(Failed(PlaceAndReport(engine_, tables)));
  EXPECT_EQ(dir_.Read("Report.txt"), testing::kExampleReport);
  EXPECT_EQ(host_.output, "");
}

TEST_F(PlacementReportFileTest, WithoutFloatingSegmentsEveryRangeStaysWhole) {
  // The range at 0x40 comes before the one at 0x10 on purpose of the check below: the report
  // numbers ranges by table position, not by address. The limit of 0x200 less the image's 0x100
  // leaves the $100 reported as remaining.
  InjectorTables tables = MakeTables({{"Fix", 0x8, 4}}, {{0x40, 0x48}, {0x10, 0x30}}, 0x100, 0x200);
  ASSERT_FALSE(Failed(PlaceAndReport(engine_, tables)));
  EXPECT_EQ(dir_.Read("Report.txt"),
            "Fixed Segments:\n"
            "\n"
            "*Segment 000 - Fix: Offset $8  Size $4\n"
            "\n"
            "\n"
            "Floating Segments:\n"
            "\n"
            "*Dispose 000: Offset $40  End $48  Size $8\n"
            " *Unused Space: Offset $40  Size $8\n"
            "\n"
            "*Dispose 001: Offset $10  End $30  Size $20\n"
            " *Unused Space: Offset $10  Size $20\n"
            "\n"
            "*File End: Offset $100  Size $100\n"
            " *Remaining Available Space: Offset $100  Size $100\n"
            "\n"
            "\n"
            "Segment\\Label Placement\n"
            "\n"
            "*Segment 000 - Fix: Offset $8  Size $4\n"
            "\n");
}

TEST_F(PlacementReportFileTest, FailedFixedCheckLeavesTheOldReport) {
  dir_.Write("Report.txt", "earlier run\n");
  // The fixed segment ends at 0xF0 + 0x11 = 0x101, past the limit of 0x100. Fixed segments are
  // checked before the report is begun, which is why the earlier file survives here but not when a
  // floating segment fails.
  InjectorTables tables = MakeTables({{"F", 0xF0, 0x11}}, {}, 0x80, 0x100);
  EXPECT_TRUE(Failed(PlaceAndReport(engine_, tables)));
  EXPECT_EQ(dir_.Read("Report.txt"), "earlier run\n");
}

TEST_F(PlacementReportFileTest, FailedAppendLeavesTheReportUpToTheFailingSegment) {
  dir_.Write("Report.txt", "earlier run\n");
  // The first segment takes 0xF0 to 0xF8. The second would end at 0xF8 + 0x11 = 0x109, past 0x100,
  // so it is the last one listed. The third isn't reached, and no line on remaining space follows.
  InjectorTables tables = MakeTables(Floating({0x8, 0x11, 1}), {}, 0xF0, 0x100);
  EXPECT_TRUE(Failed(PlaceAndReport(engine_, tables)));
  EXPECT_EQ(dir_.Read("Report.txt"),
            "Fixed Segments:\n"
            "\n"
            "\n"
            "\n"
            "Floating Segments:\n"
            "\n"
            "*File End: Offset $F0  Size $10\n"
            " *Segment 000 - *Unnamed*: Offset $F0  Size $8\n"
            " *Segment 001 - *Unnamed*: Offset $F8  Size $11\n");
}

TEST_F(PlacementReportFileTest, FailedRangeLeavesTheReportUpToTheFailingSegment) {
  // The range runs to 0x200, beyond the limit of 0x120, and that alone is no failure. What fails
  // is the segment's end, 0xF0 + 0x40 = 0x130. The report then stops without an unused-space line
  // for the range.
  InjectorTables tables = MakeTables(Floating({0x40}), {{0xF0, 0x200}}, 0x100, 0x120);
  EXPECT_TRUE(Failed(PlaceAndReport(engine_, tables)));
  EXPECT_EQ(dir_.Read("Report.txt"),
            "Fixed Segments:\n"
            "\n"
            "\n"
            "\n"
            "Floating Segments:\n"
            "\n"
            "*Dispose 000: Offset $F0  End $200  Size $110\n"
            " *Segment 000 - *Unnamed*: Offset $F0  Size $40\n");
}

// A bank's segment that takes the image past "MaxSize" fails as any placed segment does: the
// report goes up to it, the ranges before it as far as they were filled, and has no section on
// the banks.
TEST_F(PlacementReportFileTest, FailedRangeOfABankLeavesTheReportUpToTheFailingSegment) {
  InjectorTables tables =
      MakeTables({{"Free", kFloating, 8}, {"Banked", kFloating, 0x40}},
                 {{0x10, 0x20, kNoPlace, kNoBank}, {0xF0, 0x200, kNoPlace, 0}}, 0x100, 0x120);
  tables.Banks = {BankOf("B", {{0xF0, 0x200}})};
  // Segments and ranges refer to a bank by its index in Banks. This test doesn't call
  // MergeDisposeRanges, so the second range carries index 0 by hand and has to match the window
  // above.
  tables.Segments[1].Bank = 0;
  EXPECT_TRUE(Failed(PlaceAndReport(engine_, tables)));
  engine_.EndFailure();
  EXPECT_EQ(host_.output, "Unable to fit data.\nSize 0x130 excedes max of 0x120\n");
  // "Free" would fit the first range, yet that range is listed as wholly unused: the segments of
  // banks are placed before those of no bank, and the failure comes in that first pass.
  EXPECT_EQ(dir_.Read("Report.txt"),
            "Fixed Segments:\n"
            "\n"
            "\n"
            "\n"
            "Floating Segments:\n"
            "\n"
            "*Dispose 000: Offset $10  End $20  Size $10\n"
            " *Unused Space: Offset $10  Size $10\n"
            "\n"
            "*Dispose 001: Offset $F0  End $200  Size $110\n"
            " *Segment 001 - Banked: Offset $F0  Size $40\n");
}

TEST_F(PlacementReportFileTest, UnwritableReportFailsThePlacement) {
  platform_.AddFolder(dir_ / "Report.txt");  // a folder can't be replaced by it
  InjectorTables tables = MakeTables(Floating({4}), {}, 0x10, kNoLimit);
  EXPECT_TRUE(Failed(PlaceAndReport(engine_, tables)));
  engine_.EndFailure();  // its message, which the batch's place would follow
  EXPECT_EQ(host_.output,
            "Can't write file: Report.txt\n"
            "The disk may be full, or the file may be write protected\n");
  // The failed write must also leave in place what stood at the report's path.
  EXPECT_TRUE(platform_.ExistingFolder(dir_ / "Report.txt"));
}

// Whole placements of random workloads: the fast search must place every segment exactly where
// the enumeration does, and report the same.
TEST_F(PlacementReportFileTest, RandomWorkloadsPlaceAsTheEnumerationDoes) {
  std::mt19937 random(42);
  auto below = [&](uint32_t bound) {
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
  };
  for (int round = 0; round < 10; ++round) {
    std::vector<SegmentSpec> segments;
    size_t count = 8 + below(36);
    for (size_t i = 0; i < count; ++i) {
      uint32_t size = below(4) == 0 ? below(4) : 1 + below(64);
      // About one segment in eight is fixed, at 0x8000 to 0x8700. That is beyond the 0x4000-byte
      // image, so it raises the file end and moves the appended segments behind it.
      uint32_t dest = below(8) == 0 ? 0x8000 + 0x100 * below(8) : kFloating;
      segments.push_back({std::to_string(i), dest, size});
    }
    std::vector<DisposeRange> ranges;
    uint32_t at = 0;
    for (size_t r = 0, n = below(6); r < n; ++r) {
      at += below(32);
      uint32_t length = below(4) == 0 ? 400 + below(200) : below(120);
      ranges.push_back({at, at + length});
      // The extra byte keeps neighbouring ranges from touching, so the table is disjoint without a
      // merge. Five ranges of at most 599 bytes also stay well below the image end of 0x4000.
      at += length + 1;
    }
    InjectorTables fast = MakeTables(segments, ranges, 0x4000, kNoLimit);
    InjectorTables slow = MakeTables(segments, ranges, 0x4000, kNoLimit);
    Placement fast_placement = PlaceSegments(fast, &ChooseBestSubset);
    Placement slow_placement = PlaceSegments(slow, &ChooseBestSubsetByEnumeration);
    ASSERT_EQ(fast_placement.Failure, PlacementFailure::None) << "round " << round;
    ASSERT_EQ(slow_placement.Failure, PlacementFailure::None) << "round " << round;
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(fast.Segments[i].Dest, slow.Segments[i].Dest) << "round " << round << " seg " << i;
    }
    ASSERT_EQ(fast.FileEnd, slow.FileEnd) << "round " << round;
    ASSERT_EQ(ReportText(fast_placement, fast), ReportText(slow_placement, slow))
        << "round " << round;
  }
}

// Banks of one range each, on random workloads. Each bank's segments must go where the plain
// best fit puts them on the bank's range alone (or, when one would be appended there, the
// placement fails naming it); then the segments of no bank go where the plain best fit puts
// them on what the banks left of every range.
TEST_F(PlacementReportFileTest, BanksOfOneRangePlaceAsThePlainSearchOnEachRange) {
  std::mt19937 random(7);
  auto below = [&](uint32_t bound) {
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
  };
  int failures = 0;
  int shared = 0;
  for (int round = 0; round < 60; ++round) {
    size_t bank_count = 1 + below(4);
    // The ranges, disjoint, each a bank's window, in an order apart from the banks'.
    std::vector<DisposeRange> ranges;
    uint32_t at = 0x100;
    // The bound is drawn anew at each check but is at least bank_count, so the loop ends with
    // bank_count to bank_count + 2 ranges. Every bank therefore finds a range in the shuffled
    // order below.
    for (size_t r = 0; r < bank_count + below(3); ++r) {
      at += below(16);
      uint32_t length = 16 + below(200);
      ranges.push_back({at, at + length});
      at += length + 1;
    }
    std::vector<uint32_t> bank_of_range(ranges.size(), kNoBank);
    std::vector<size_t> range_of_bank(bank_count);
    std::vector<size_t> order(ranges.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::shuffle(order.begin(), order.end(), random);
    InjectorTables banked;
    for (size_t b = 0; b < bank_count; ++b) {
      // The two maps are inverses of each other: bank b gets the range at order[b]. Ranges that no
      // bank takes keep kNoBank.
      range_of_bank[b] = order[b];
      bank_of_range[order[b]] = static_cast<uint32_t>(b);
      const DisposeRange& range = ranges[order[b]];
      banked.Banks.push_back(BankOf("B" + std::to_string(b), {{range.Start, range.End}}));
    }
    std::vector<SegmentSpec> segments;
    std::vector<uint32_t> bank_of_segment;
    size_t count = 4 + below(30);
    for (size_t i = 0; i < count; ++i) {
      uint32_t dest = below(10) == 0 ? 0x8000 + 0x100 * below(8) : kFloating;
      // Fixed segments get no bank, and neither does about a third of the floating ones. Those are
      // the segments left for the second pass.
      uint32_t bank =
          below(3) == 0 || dest != kFloating ? kNoBank : below(static_cast<uint32_t>(bank_count));
      // A bank's segment of no bytes goes where the plain search has no place for it (the
      // whole runs' cases show where); a segment of no bank may have none.
      uint32_t size = bank == kNoBank && below(6) == 0 ? below(3) : 1 + below(48);
      segments.push_back({std::to_string(i), dest, size});
      bank_of_segment.push_back(bank);
    }

    // What the plain search does on each bank's range alone.
    std::vector<uint32_t> expected(count, kFloating);
    // Becomes the first segment that a bank's range can't hold, and ends the loop over the banks.
    // The banks are tried in index order, so this must be the very segment the real placement
    // names.
    uint32_t first_left = kNoSegment;
    std::vector<DisposeRange> left = ranges;
    for (size_t b = 0; b < bank_count && first_left == kNoSegment; ++b) {
      std::vector<SegmentSpec> own;
      std::vector<size_t> index;
      for (size_t i = 0; i < count; ++i) {
        if (bank_of_segment[i] != b) continue;
        own.push_back(segments[i]);
        // Maps a position in the bank's own list back to the whole table. Without it the offsets
        // and the appended number of the separate run would be credited to the wrong segments.
        index.push_back(i);
      }
      InjectorTables alone = MakeTables(own, {ranges[range_of_bank[b]]}, 0x4000, kNoLimit);
      Placement plain = PlaceSegments(alone);
      ASSERT_EQ(plain.Failure, PlacementFailure::None);
      if (!plain.Appended.empty()) first_left = static_cast<uint32_t>(index[plain.Appended[0]]);
      for (size_t k = 0; k < own.size(); ++k) expected[index[k]] = alone.Segments[k].Dest;
      // Placement changes the range it fills, so after the run this entry holds what the bank left
      // over. The second pass starts from these remainders.
      left[range_of_bank[b]] = alone.DisposeRanges[0];
    }

    InjectorTables tables = MakeTables(segments, ranges, 0x4000, kNoLimit);
    tables.Banks = banked.Banks;
    for (size_t i = 0; i < count; ++i) tables.Segments[i].Bank = bank_of_segment[i];
    // The ranges get their banks directly, as MergeDisposeRanges would give them for windows that
    // match whole ranges.
    for (size_t r = 0; r < ranges.size(); ++r) tables.DisposeRanges[r].Bank = bank_of_range[r];
    Placement placement = PlaceSegments(tables);
    if (first_left != kNoSegment) {
      ++failures;
      EXPECT_EQ(placement.Failure, PlacementFailure::BankFull) << "round " << round;
      EXPECT_EQ(placement.FailedSegment, first_left) << "round " << round;
      // A failed round has no complete placement to compare, so the kind of failure and the
      // segment named are all that is checked.
      continue;
    }
    ASSERT_EQ(placement.Failure, PlacementFailure::None) << "round " << round;

    // Then the segments of no bank over what is left of every range, by the plain search.
    std::vector<SegmentSpec> rest;
    std::vector<size_t> index;
    for (size_t i = 0; i < count; ++i) {
      if (bank_of_segment[i] != kNoBank) continue;
      rest.push_back(segments[i]);
      index.push_back(i);
    }
    // The fixed segments are in this list too, since they have no bank. The banks' segments lie in
    // ranges below 0x4000 and can't raise the end, so this run's FileEnd must equal that of the
    // whole placement.
    InjectorTables others = MakeTables(rest, left, 0x4000, kNoLimit);
    ASSERT_EQ(PlaceSegments(others).Failure, PlacementFailure::None);
    for (size_t k = 0; k < rest.size(); ++k) {
      expected[index[k]] = others.Segments[k].Dest;
      // Counts floating segments that landed in a range: appended ones start at the image end,
      // 0x4000, or later.
      if (segments[index[k]].Dest == kFloating && others.Segments[k].Dest < 0x4000) ++shared;
    }
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(tables.Segments[i].Dest, expected[i]) << "round " << round << " segment " << i;
    }
    EXPECT_EQ(tables.FileEnd, others.FileEnd) << "round " << round;
  }
  // The workloads reach both outcomes, and segments of no bank in the ranges.
  EXPECT_GT(failures, 0);
  // 60 is the number of rounds. If all of them ended in a full bank, the comparison of offsets
  // above would not run once.
  EXPECT_LT(failures, 60);
  EXPECT_GT(shared, 0);
}

}  // namespace
}  // namespace varnoke

namespace varnoke {
namespace {

// A free range declared over a fixed segment: the floating segment put there is warned about,
// and in strict mode the run stops before anything is written.
TEST(SegmentsOverEachOtherTest, AreWarnedAboutAndStopAStrictRun) {
  for (bool strict : {false, true}) {
    testing::MemoryPlatform platform("/work");
    testing::TestFrontEnd front;
    Engine engine(front, platform);
    engine.options().Strict = strict;
    // The range covers exactly the bytes of "Zero", so "Float" goes to offset 0, on top of it. "A"
    // spans 0x40 to 0x48 and "B" 0x44 to 0x4C, so the two fixed segments share four bytes. One run
    // thus raises both kinds of warning.
    InjectorTables tables = testing::MakeTables(
        {{"Zero", 0x0, 0x10}, {"Float", kFloating, 4}, {"A", 0x40, 8}, {"B", 0x44, 8}},
        {{0x0, 0x10}}, 0x100, kNoLimit);
    Status placed = PlaceAndReport(engine, tables);
    EXPECT_EQ(Failed(placed), strict);
    EXPECT_EQ(tables.Segments[1].Dest, 0u) << "the range's first byte";
    EXPECT_NE(front.diagnostics.find("warning: floating segment 1 \"Float\""), std::string::npos)
        << front.diagnostics;
    EXPECT_NE(front.diagnostics.find("over bytes of fixed segment 0 \"Zero\""), std::string::npos)
        << front.diagnostics;
    EXPECT_NE(front.diagnostics.find("fixed segment 2 \"A\""), std::string::npos)
        << "overlapping fixed segments: " << front.diagnostics;
    // The warnings appear in both modes, and the report file shows the difference: it is written
    // in the plain run and absent after the strict one.
    EXPECT_EQ(platform.File("/work/Report.txt").has_value(), !strict);
    EXPECT_EQ(front.output, "") << "the system's own messages say nothing of it";
  }
}

TEST(SegmentsOverEachOtherTest, SegmentsSideBySideAreNoClash) {
  // "Fix" takes 0x10 to 0x20, with a free range ending at its first byte and another starting
  // right after its last. As ends are exclusive, no byte is shared and both clash lists must stay
  // empty.
  InjectorTables tables = testing::MakeTables({{"Fix", 0x10, 0x10}, {"Float", kFloating, 4}},
                                              {{0x0, 0x10}, {0x20, 0x30}}, 0x100, kNoLimit);
  Placement placement = PlaceSegments(tables);
  EXPECT_TRUE(placement.FloatingOverFixed.empty());
  EXPECT_TRUE(placement.FixedOverlaps.empty());
}

}  // namespace
}  // namespace varnoke

namespace varnoke {
namespace {

// On an image past 4 GiB without a MaxSize, a fixed segment that ends past 4 GiB is named by
// its own end, not by the image's size.
TEST(FixedSegmentsTest, ASegmentPastFourGibibytesIsNamedByItsEnd) {
  testing::MemoryPlatform platform("/work");
  testing::TestFrontEnd front;
  Engine engine(front, platform);
  // The segment ends at 0xFFFFFFF0 + 0x10 = 0x100000000, one past the largest 32-bit offset. The
  // image is larger still, at 0x140000000, so the number in the message shows which of the two was
  // reported.
  InjectorTables tables =
      testing::MakeTables({{"Tail", 0xFFFFFFF0u, 0x10}}, {}, 0x140000000ull, kNoLimit);
  EXPECT_TRUE(Failed(PlaceAndReport(engine, tables)));
  engine.EndFailure();
  EXPECT_EQ(front.output, "Unable to fit data.\nSize 0x100000000 excedes max of 0xFFFFFFFF\n");
}

}  // namespace
}  // namespace varnoke
