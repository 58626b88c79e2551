// The placement's picture: its boxes against the report made from the same placement, and
// their layout in pixels.
#include "engine/placement/placement_map.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/placement/planner.h"
#include "engine/placement/report.h"
#include "support/placement_tables.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MakeTables;
using testing::SegmentSpec;

// The report's lines without their leading blank and star: what the boxes' titles say.
std::set<std::string> ReportLines(const std::string& report) {
  std::set<std::string> lines;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find_first_not_of(" *");
    if (at != std::string::npos) lines.insert(line.substr(at));
  }
  return lines;
}

struct PictureCase {
  const char* Name;
  InjectorTables Tables;
  // The boxes expected, as "kind start-end title", in order.
  std::vector<std::string> Boxes;
  bool Failed;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.Name;
}

std::string Describe(const MapBox& box) {
  std::ostringstream out;
  out << KindName(box.Kind) << ' ' << std::hex << std::uppercase << box.Start << '-' << box.End
      << ' ' << box.Title;
  return out.str();
}

PictureCase kPictureCases[] = {
    {"fixed floating and appended",
     MakeTables({{"Main", 0x100, 0x20}, {"", kFloating, 0x10}, {"Text", kFloating, 8}},
                {{0x200, 0x210}}, 0x400, kNoLimit),
     {"image 0-400 Image: Offset $0  End $400",
      "fixed 100-120 Segment 000 - Main: Offset $100  Size $20",
      "range 200-210 Dispose 000: Offset $200  End $210  Size $10",
      "floating 200-210 Segment 001 - *Unnamed*: Offset $200  Size $10",
      "unused 210-210 Unused Space: Offset $210  Size $0",
      "appended 400-408 Segment 002 - Text: Offset $400  Size $8"},
     false},
    {"an empty range and one left unused",
     MakeTables({{"A", kFloating, 4}}, {{0x40, 0x40}, {0x80, 0x90}}, 0x100, 0x200),
     {"image 0-100 Image: Offset $0  End $100",
      "range 40-40 Dispose 000: Offset $40  End $40  Size $0",
      "unused 40-40 Unused Space: Offset $40  Size $0",
      "range 80-90 Dispose 001: Offset $80  End $90  Size $10",
      "floating 80-84 Segment 000 - A: Offset $80  Size $4",
      "unused 84-90 Unused Space: Offset $84  Size $C"},
     false},
    {"a range reaching past the image end grows it",
     MakeTables({{"Big", kFloating, 0x30}}, {{0xF0, 0x200}}, 0x100, kNoLimit),
     {"image 0-120 Image: Offset $0  End $120",
      "range F0-200 Dispose 000: Offset $F0  End $200  Size $110",
      "floating F0-120 Segment 000 - Big: Offset $F0  Size $30",
      "unused 120-200 Unused Space: Offset $120  Size $E0"},
     false},
    {"a failed append shows what was placed",
     MakeTables({{"Fits", kFloating, 0x10}, {"Too", kFloating, 0x40}}, {{0x10, 0x20}}, 0x100,
                0x120),
     {"image 0-100 Image: Offset $0  End $100",
      "range 10-20 Dispose 000: Offset $10  End $20  Size $10",
      "floating 10-20 Segment 000 - Fits: Offset $10  Size $10",
      "unused 20-20 Unused Space: Offset $20  Size $0",
      "appended 100-140 Segment 001 - Too: Offset $100  Size $40"},
     true},
    {"a failure inside a range ends the picture there",
     MakeTables({{"In", kFloating, 0x20}}, {{0xF0, 0x200}, {0x300, 0x310}}, 0x100, 0x108),
     {"image 0-110 Image: Offset $0  End $110",
      "range F0-200 Dispose 000: Offset $F0  End $200  Size $110",
      "floating F0-110 Segment 000 - In: Offset $F0  Size $20"},
     true},
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, HoldsWhatTheReportHoldsInItsOrder) {
  PictureCase c = GetParam();
  Placement placement = PlaceSegments(c.Tables);
  PlacementPicture picture = MakePlacementPicture(placement, c.Tables);
  std::vector<std::string> boxes;
  for (const MapBox& box : picture.Boxes) boxes.push_back(Describe(box));
  EXPECT_EQ(boxes, c.Boxes);
  EXPECT_EQ(picture.Failed, c.Failed);
  // Every box but the image's own is a line of the report made from the same placement.
  std::set<std::string> lines = ReportLines(ReportText(placement, c.Tables));
  for (const MapBox& box : picture.Boxes) {
    if (box.Kind == MapKind::Image) continue;
    EXPECT_TRUE(lines.count(box.Title)) << box.Title;
  }
  for (const MapBox& box : picture.Boxes) EXPECT_LE(box.End, picture.End) << box.Title;
}

INSTANTIATE_TEST_SUITE_P(Placements, PictureTest, ::testing::ValuesIn(kPictureCases),
                         testing::NameField());

TEST(PictureNotesTest, SayTheImageEndAndTheSpaceLeftAsTheReportDoes) {
  InjectorTables limited = MakeTables({{"T", kFloating, 8}}, {}, 0x400, 0x500);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(limited), limited);
  EXPECT_EQ(picture.Notes,
            (std::vector<std::string>{"File End: Offset $400  Size $100",
                                      "Remaining Available Space: Offset $408  Size $F8"}));
  InjectorTables unlimited = MakeTables({{"T", kFloating, 8}}, {}, 0x400, kNoLimit);
  picture = MakePlacementPicture(PlaceSegments(unlimited), unlimited);
  EXPECT_EQ(picture.Notes,
            (std::vector<std::string>{"File End: Offset $400  Size *No Limit*",
                                      "Remaining Available Space: Offset $408  Size *Unlimited*"}));
  InjectorTables failing = MakeTables({{"T", kFloating, 0x200}}, {}, 0x400, 0x500);
  picture = MakePlacementPicture(PlaceSegments(failing), failing);
  ASSERT_EQ(picture.Notes.size(), 2u);
  EXPECT_NE(picture.Notes[1].find("$600"), std::string::npos) << picture.Notes[1];
}

TEST(PictureTest, AnEmptyImageStillHasAnAxis) {
  InjectorTables tables = MakeTables({}, {}, 0, kNoLimit);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  EXPECT_EQ(picture.End, 1u);
  std::vector<MapRect> rects = LayOutMap(picture, 800);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].X, kMapMargin + kMapRowNameWidth);
}

// A picture of the given boxes over an axis of end bytes.
PlacementPicture Picture(uint64_t end, const std::vector<MapBox>& boxes) {
  PlacementPicture picture;
  picture.End = end;
  picture.Boxes = boxes;
  return picture;
}

MapBox Box(MapKind kind, uint64_t start, uint64_t end, std::string label = "") {
  MapBox box;
  box.Kind = kind;
  box.Start = start;
  box.End = end;
  box.Label = std::move(label);
  return box;
}

// Three stretches (0-$800, $800-$C00, $C00-$1000) of a 928-pixel bar: 32 pixels each, and the
// other 832 shared by size.
TEST(LayoutTest, LargeStretchesMapAlmostLinearlyOntoTheBar) {
  const int width = 1000;
  int left = kMapMargin + kMapRowNameWidth;
  int span = width - left - kMapMargin;
  ASSERT_EQ(span, 928);
  PlacementPicture picture =
      Picture(0x1000, {Box(MapKind::Image, 0, 0x1000), Box(MapKind::Fixed, 0x800, 0xC00),
                       Box(MapKind::Appended, 0xC00, 0x1000)});
  std::vector<MapRect> rects = LayOutMap(picture, width);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].X, left);
  EXPECT_EQ(rects[0].Width, span);
  EXPECT_EQ(rects[1].X, left + 32 + 416);
  EXPECT_EQ(rects[1].Width, 32 + 208);
  EXPECT_EQ(rects[2].X + rects[2].Width, left + span) << "the appended segment ends the bar";
  EXPECT_EQ(rects[0].Y, rects[2].Y) << "appended segments share the image's row";
  EXPECT_EQ(rects[1].Y, RowTop(MapRow::Fixed));
}

TEST(LayoutTest, TinySegmentsStayVisibleAndInsideTheBar) {
  const int width = 800;
  const uint64_t end = uint64_t{1} << 32;
  PlacementPicture picture =
      Picture(end, {Box(MapKind::Fixed, 0, 1), Box(MapKind::Floating, 0x1000, 0x1001),
                    Box(MapKind::Appended, end - 1, end), Box(MapKind::Range, 0x40, 0x40),
                    Box(MapKind::Unused, 0x40, 0x40), Box(MapKind::Unused, 0x80, 0x81)});
  std::vector<MapRect> rects = LayOutMap(picture, width);
  int right = width - kMapMargin;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(rects[i].Width, kMapMinStretch) << "a byte of a 4 GiB image has its room: " << i;
    EXPECT_LE(rects[i].X + rects[i].Width, right) << i;
    EXPECT_GE(rects[i].X, kMapMargin + kMapRowNameWidth) << i;
  }
  EXPECT_EQ(rects[3].Width, kMapMinBoxWidth) << "an empty range is still seen";
  EXPECT_EQ(rects[4].Width, 0) << "no unused space covers what lies beside it";
  EXPECT_GE(rects[5].Width, kMapMinStretch) << "one unused byte";
  EXPECT_LE(rects[0].X + rects[0].Width, rects[5].X) << "the boxes keep their order";
  EXPECT_LE(rects[5].X + rects[5].Width, rects[1].X);
}

// The example's case: two small ranges far into an image; what was put into them has room
// for a short name, and the big stretches between them still take most of the bar.
TEST(LayoutTest, SmallRangesInALargeImageShowWhatTheyHold) {
  const int width = 800;
  const uint64_t end = uint64_t{16} << 20;
  PlacementPicture picture = Picture(
      end, {Box(MapKind::Image, 0, end), Box(MapKind::Range, 0x100000, 0x100040),
            Box(MapKind::Floating, 0x100000, 0x100010, "Text"),
            Box(MapKind::Floating, 0x100010, 0x100030, "Ptr"),
            Box(MapKind::Unused, 0x100030, 0x100040), Box(MapKind::Range, 0xC00000, 0xC00020),
            Box(MapKind::Floating, 0xC00000, 0xC00020, "Tail")});
  std::vector<MapRect> rects = LayOutMap(picture, width);
  for (size_t i : {2, 3, 6}) {
    EXPECT_TRUE(LabelFits(rects[i], picture.Boxes[i].Label)) << i << ": " << rects[i].Width;
  }
  int span = width - kMapMargin - kMapRowNameWidth - kMapMargin;
  EXPECT_GE(rects[5].X - (rects[1].X + rects[1].Width), span / 2)
      << "the 11 MiB between the ranges keeps most of the bar";
  EXPECT_EQ(rects[2].X, rects[1].X) << "the first segment starts its range";
  EXPECT_EQ(rects[4].X + rects[4].Width, rects[1].X + rects[1].Width);
}

TEST(LayoutTest, WhatARangeHoldsSitsInsideItsOutline) {
  PlacementPicture picture =
      Picture(0x100, {Box(MapKind::Range, 0, 0x100), Box(MapKind::Floating, 0, 0x80),
                      Box(MapKind::Unused, 0x80, 0x100)});
  std::vector<MapRect> rects = LayOutMap(picture, 700);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_GT(rects[i].Y, rects[0].Y);
    EXPECT_LT(rects[i].Y + rects[i].Height, rects[0].Y + rects[0].Height);
  }
}

TEST(LayoutTest, ManySegmentsWidenThePictureUpToALimit) {
  PlacementPicture few = Picture(100, {Box(MapKind::Image, 0, 100)});
  EXPECT_EQ(MapWidth(few), kMapNarrowest);
  EXPECT_EQ(MapWidth(few, 900), 900) << "as wide as the window that shows it";
  PlacementPicture many;
  many.End = 40000 * 16;
  for (uint64_t i = 0; i < 40000; ++i)
    many.Boxes.push_back(Box(MapKind::Fixed, i * 16, i * 16 + 3));
  int width = MapWidth(many);
  EXPECT_EQ(width, kMapWidest);
  EXPECT_EQ(MapWidth(Picture(100, std::vector<MapBox>(1000, Box(MapKind::Fixed, 0, 1)))),
            1000 * kMapPixelsPerBox + 2 * kMapMargin + kMapRowNameWidth);
  std::vector<MapRect> rects = LayOutMap(many, width);
  ASSERT_EQ(rects.size(), many.Boxes.size());
  for (size_t i = 1; i < rects.size(); ++i) {
    ASSERT_GE(rects[i].X, rects[i - 1].X + 1) << "segments 16 bytes apart stay apart: " << i;
  }
}

TEST(LayoutTest, ALabelFitsOnlyAWideEnoughBox) {
  MapRect wide{0, 0, 100, kMapRowHeight};
  MapRect narrow{0, 0, 20, kMapRowHeight};
  EXPECT_TRUE(LabelFits(wide, "Greeting"));
  EXPECT_FALSE(LabelFits(narrow, "Greeting"));
  EXPECT_FALSE(LabelFits(wide, ""));
  // Counted in characters, not bytes: six letters of two bytes each.
  EXPECT_TRUE(LabelFits(MapRect{0, 0, 6 * kMapCharWidth + 4, kMapRowHeight},
                        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
}

TEST(LayoutTest, HexAddressesAreWrittenAsInTheReport) {
  EXPECT_EQ(HexAddress(0), "$0");
  EXPECT_EQ(HexAddress(0xC3D), "$C3D");
  EXPECT_EQ(HexAddress(uint64_t{1} << 32), "$100000000");
}

}  // namespace
}  // namespace varnoke
