// The placement's picture: its boxes against the report made from the same placement, and
// their layout in pixels.
#include "engine/placement/placement_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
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
  // A set drops the order and folds equal lines into one, so this only answers whether a title
  // occurs in the report. The order of the boxes is checked apart, against the vector in each
  // case.
  std::set<std::string> lines;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    // Only the leading blanks and stars go: the stars of "*Unnamed*" stand inside a line and are
    // kept. A line that is empty or holds nothing else gives npos and is left out, since substr
    // would throw on it.
    size_t at = line.find_first_not_of(" *");
    if (at != std::string::npos) lines.insert(line.substr(at));
  }
  return lines;
}

// One placement and the picture expected from it. The rows are given as tables rather than as a
// finished placement, so each one runs through PlaceSegments first.
struct PictureCase {
  const char* Name;
  InjectorTables Tables;
  // The boxes expected, as "kind start-end title", in order.
  std::vector<std::string> Boxes;
  // True for the rows in which a segment would end past the limit; the boxes listed are then those
  // placed up to and including that segment.
  bool Failed;
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages, in place of
// a dump of the bytes of the tables.
void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.Name;
}

// Puts a box into one line that can be compared and read in a failure message. The two addresses
// are upper-case hex without a dollar sign, so a start of 0x210 reads "210", while those in the
// title keep the "$" they were written with.
std::string Describe(const MapBox& box) {
  std::ostringstream out;
  out << KindName(box.Kind) << ' ' << std::hex << std::uppercase << box.Start << '-' << box.End
      << ' ' << box.Title;
  return out.str();
}

// The order expected is image, fixed segments, then each range followed by what it holds and its
// unused rest, then what was appended. In the first row the $10 bytes of segment 001 fill 200-210,
// which leaves an unused box of size 0, and Text goes to the image end at $400. In the last row
// $F0 + $20 = $110 passes the limit of $108, so neither an unused box nor the range at $300
// follows.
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

// The parameterised runs are registered as Placements/PictureTest, so they stay apart from the
// plain tests below that use the name PictureTest with no fixture of their own.
class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, HoldsWhatTheReportHoldsInItsOrder) {
  // The row is copied, so the shared table stays as written whatever the placement does with its
  // tables. The same copy then goes to the picture and to the report, which keeps the two
  // comparable.
  PictureCase c = GetParam();
  Placement placement = PlaceSegments(c.Tables);
  PlacementPicture picture = MakePlacementPicture(placement, c.Tables);
  std::vector<std::string> boxes;
  for (const MapBox& box : picture.Boxes) boxes.push_back(Describe(box));
  EXPECT_EQ(boxes, c.Boxes);
  EXPECT_EQ(picture.Failed, c.Failed);
  // Every box but the image's own is a line of the report made from the same placement.
  std::set<std::string> lines = ReportLines(ReportText(placement, c.Tables));
  // EXPECT rather than ASSERT lets one run name each title that the report lacks. The image's box
  // is passed over because its title is the picture's own.
  for (const MapBox& box : picture.Boxes) {
    if (box.Kind == MapKind::Image) continue;
    EXPECT_TRUE(lines.count(box.Title)) << box.Title;
  }
  // The axis has to reach the furthest box, not just the image end: in the row with the range
  // F0-200 the image ends at $120, but End must be at least $200.
  for (const MapBox& box : picture.Boxes) EXPECT_LE(box.End, picture.End) << box.Title;
}

INSTANTIATE_TEST_SUITE_P(Placements, PictureTest, ::testing::ValuesIn(kPictureCases),
                         testing::NameField());

// The numbers follow from one segment of 8 bytes appended at $400 under a limit of $500: $500 -
// $400 = $100 from the file end, and $500 - $408 = $F8 after the segment.
TEST(PictureNotesTest, SayTheImageEndAndTheSpaceLeftAsTheReportDoes) {
  InjectorTables limited = MakeTables({{"T", kFloating, 8}}, {}, 0x400, 0x500);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(limited), limited);
  EXPECT_EQ(picture.Notes,
            (std::vector<std::string>{"File End: Offset $400  Size $100",
                                      "Remaining Available Space: Offset $408  Size $F8"}));
  // With kNoLimit there is no size to subtract from, so both notes carry a word between stars
  // where the number would stand. The offsets are the same as before.
  InjectorTables unlimited = MakeTables({{"T", kFloating, 8}}, {}, 0x400, kNoLimit);
  picture = MakePlacementPicture(PlaceSegments(unlimited), unlimited);
  EXPECT_EQ(picture.Notes,
            (std::vector<std::string>{"File End: Offset $400  Size *No Limit*",
                                      "Remaining Available Space: Offset $408  Size *Unlimited*"}));
  // The segment would run from $400 to $600, past the limit of $500. Only the address is looked
  // for in the second note, so its wording can change without breaking the test.
  InjectorTables failing = MakeTables({{"T", kFloating, 0x200}}, {}, 0x400, 0x500);
  picture = MakePlacementPicture(PlaceSegments(failing), failing);
  // This has to stop the test when it fails, because the next line reads Notes[1].
  ASSERT_EQ(picture.Notes.size(), 2u);
  EXPECT_NE(picture.Notes[1].find("$600"), std::string::npos) << picture.Notes[1];
}

// With no segments, no ranges and an image of 0 bytes, End is still 1, so the axis has a length to
// scale by. The one rectangle is the image's, and it starts right after the margin and the column
// of row names.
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
  // Builds a picture by hand, without a placement behind it, so a layout test can choose its
  // addresses freely. ImageEnd, Limit, Banks and the failure fields keep their defaults; a test
  // that needs them sets them afterwards.
  PlacementPicture picture;
  picture.End = end;
  picture.Boxes = boxes;
  return picture;
}

// The end is exclusive, so Box(kind, 0x40, 0x40) is an empty box and Box(kind, 0, 1) holds one
// byte. The title stays empty, as the layout tests look at labels only.
MapBox Box(MapKind kind, uint64_t start, uint64_t end, std::string label = "") {
  MapBox box;
  box.Kind = kind;
  box.Start = start;
  box.End = end;
  box.Label = std::move(label);
  return box;
}

// The shapes of a drawing in one role.
std::vector<MapShape> Shapes(const MapDrawing& drawing, MapRole role) {
  // The shapes keep the order in which they were drawn, and tests rely on it: they read the first
  // bank name, the ticks from left to right and the legend from its start.
  std::vector<MapShape> shapes;
  for (const MapShape& shape : drawing.Shapes) {
    if (shape.Role == role) shapes.push_back(shape);
  }
  return shapes;
}

bool AnyBroken(const MapDrawing& drawing) {
  for (const MapStretch& stretch : drawing.Stretches) {
    if (stretch.Broken) return true;
  }
  return false;
}

// The example's case: two small ranges far into an image. Every name is drawn, in its box or
// at the end of a leader, and the long stretches of image between them are broken.
TEST(LayoutTest, SmallRangesInALargeImageShowWhatTheyHold) {
  // 16 MiB over a picture 800 pixels wide is more than 20000 bytes a pixel, so on a linear axis a
  // range of 64 bytes would be far less than one pixel.
  const uint64_t end = uint64_t{16} << 20;
  PlacementPicture picture = Picture(
      end, {Box(MapKind::Image, 0, end), Box(MapKind::Range, 0x100000, 0x100040),
            Box(MapKind::Floating, 0x100000, 0x100010, "Text"),
            Box(MapKind::Floating, 0x100010, 0x100030, "Ptr"),
            Box(MapKind::Unused, 0x100030, 0x100040), Box(MapKind::Range, 0xC00000, 0xC00020),
            Box(MapKind::Floating, 0xC00000, 0xC00020, "Tail")});
  MapDrawing drawing = DrawMap(picture, 800);
  const std::vector<MapRect>& rects = drawing.Rects;
  std::set<std::string> drawn;
  // A name may land in its box or beside a leader, and either counts as drawn. The set is compared
  // whole, so a name too many fails as well as a missing one.
  for (const MapShape& shape : drawing.Shapes) {
    if (shape.Role == MapRole::BoxLabel || shape.Role == MapRole::LaneLabel)
      drawn.insert(shape.Text);
  }
  EXPECT_EQ(drawn, (std::set<std::string>{"Text", "Ptr", "Tail"}));
  EXPECT_TRUE(AnyBroken(drawing));
  // Rects runs parallel to Boxes: index 1 is the first range, 2 to 4 are Text, Ptr and the unused
  // rest. The first and the last of them must share the range's left and right edges, so no gap
  // shows where there are no bytes.
  EXPECT_EQ(rects[2].X, rects[1].X) << "the first segment starts its range";
  EXPECT_EQ(rects[4].X + rects[4].Width, rects[1].X + rects[1].Width);
}

// The pixels per byte of an unbroken stretch, as drawn.
double Scale(const MapStretch& stretch) {
  // Needs a stretch with End above Start. For a broken stretch the result means nothing, since its
  // drawn width is fixed and does not follow its bytes, so callers skip those first.
  return (stretch.Right - stretch.Left) / static_cast<double>(stretch.End - stretch.Start);
}

// Boxes of a range and of the image, some of equal sizes, over axes that need breaking or not.
struct ScaleCase {
  const char* Name;
  PlacementPicture Picture;
  bool Breaks;  // whether some box would be narrower than kMapMinVisible on a linear axis
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.Name;
}

// In the first two rows the smallest box that is not empty has 410 bytes on an axis of 8192, or
// 4096 on one of 32768, which is many pixels either way. In the third, 4 MiB over 800 pixels is
// above 5000 bytes a pixel, so a segment of 16 bytes would vanish unless the axis breaks.
ScaleCase kScaleCases[] = {
    // The range: $26C3 of $6000 used; its unused $3943 bytes are 60 % of it.
    {"a range 60 percent empty",
     Picture(0x8000,
             {Box(MapKind::Image, 0, 0x8000), Box(MapKind::Range, 0x1000, 0x7000),
              Box(MapKind::Floating, 0x1000, 0x2000, "A"),
              Box(MapKind::Floating, 0x2000, 0x36C3, "B"), Box(MapKind::Unused, 0x36C3, 0x7000)}),
     false},
    // Two ranges of $400 bytes, one full and one 60 % empty, in a small image.
    {"two ranges of equal size",
     Picture(0x2000,
             {Box(MapKind::Image, 0, 0x2000), Box(MapKind::Range, 0x400, 0x800),
              Box(MapKind::Floating, 0x400, 0x800, "Full"), Box(MapKind::Unused, 0x800, 0x800),
              Box(MapKind::Range, 0x1800, 0x1C00), Box(MapKind::Floating, 0x1800, 0x199A, "Part"),
              Box(MapKind::Unused, 0x199A, 0x1C00)}),
     false},
    // Equal segments of 16 bytes in a range far into a 4 MiB image: the image breaks, the
    // range keeps one scale.
    {"equal segments far apart",
     Picture(
         0x400000,
         {Box(MapKind::Image, 0, 0x400000), Box(MapKind::Fixed, 0x10, 0x20, "Head"),
          Box(MapKind::Range, 0x300000, 0x300080), Box(MapKind::Floating, 0x300000, 0x300010, "A"),
          Box(MapKind::Floating, 0x300010, 0x300020, "B"),
          Box(MapKind::Floating, 0x300020, 0x300030, "C"), Box(MapKind::Unused, 0x300030, 0x300080),
          Box(MapKind::Appended, 0x3FFFF0, 0x400000)}),
     true},
};

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// Checks the scale from both sides: the stretches must agree with PixelsPerByte, and the
// rectangles must agree with their bytes times that same number.
TEST_P(ScaleTest, EveryUnbrokenStretchHasOneScaleAndBoxesTheirShare) {
  const ScaleCase& c = GetParam();
  MapDrawing drawing = DrawMap(c.Picture, 800);
  const std::vector<MapRect>& rects = drawing.Rects;
  EXPECT_EQ(AnyBroken(drawing), c.Breaks);
  for (const MapStretch& stretch : drawing.Stretches) {
    if (stretch.Broken) continue;
    // Stretch edges are doubles, so the tolerance covers only rounding in the arithmetic.
    // Rectangles are whole pixels and get a tolerance of one pixel further down.
    EXPECT_NEAR(Scale(stretch), drawing.PixelsPerByte, 1e-9);
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    const MapBox& box = c.Picture.Boxes[i];
    // An empty box has no share of the axis, and its drawn width follows a rule of its own, so
    // neither the visible minimum nor the scale applies to it.
    if (box.End == box.Start) continue;
    // The minimum holds before the edges are rounded to whole pixels; rounding can take up to one
    // pixel from the width, hence the -1.
    EXPECT_GE(rects[i].Width, kMapMinVisible - 1) << box.Label << " shows";
    // The image's box runs across the breaks, where many bytes take a few pixels, so its width is
    // less than its bytes times the scale. It still had to pass the check for being visible.
    if (box.Kind == MapKind::Image && c.Breaks) continue;
    // A box within unbroken stretches is as wide as its bytes, to a pixel.
    EXPECT_NEAR(rects[i].Width, static_cast<double>(box.End - box.Start) * drawing.PixelsPerByte,
                1.0)
        << i;
  }
  // Boxes of equal size are equally wide, to a pixel; a range's unused space is its share.
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size(); ++j) {
      const MapBox& a = c.Picture.Boxes[i];
      const MapBox& b = c.Picture.Boxes[j];
      // Testing only a for the image is enough, because the image is box 0 in these rows and j
      // starts after i.
      if (a.End - a.Start != b.End - b.Start || a.Kind == MapKind::Image) continue;
      EXPECT_LE(std::abs(rects[i].Width - rects[j].Width), 1) << i << " and " << j;
    }
    const MapBox& box = c.Picture.Boxes[i];
    if (box.Kind != MapKind::Unused || box.End == box.Start) continue;
    // Walks back from the unused box to the range it belongs to. The index is unsigned and the
    // loop has no lower stop, so a row added to kScaleCases must put a Range before each Unused
    // box that is not empty.
    size_t range = i;
    while (c.Picture.Boxes[range].Kind != MapKind::Range) --range;
    const MapBox& whole = c.Picture.Boxes[range];
    double share =
        static_cast<double>(box.End - box.Start) / static_cast<double>(whole.End - whole.Start);
    // A ratio of two drawn widths, so it holds whatever the scale is. For the range that is part
    // full, $1C00 - $199A = 614 of 1024 bytes gives 0.60, and the drawn ratio may differ by 0.01.
    EXPECT_NEAR(static_cast<double>(rects[i].Width) / rects[range].Width, share, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ScaleTest, ::testing::ValuesIn(kScaleCases),
                         testing::NameField());

// A break holds no box edge, is drawn kMapBreakWidth wide with its mark, and only appears
// where some box would vanish; the addresses on either side of it are written.
TEST(LayoutTest, TheAxisBreaksOnlyWhereABoxWouldVanish) {
  // The axis is 4 GiB and the boxes are single bytes or empty, with the image only $2000 long.
  // Boxes are listed by kind and not by address, so index 6, the byte at $80, lies between index 1
  // at 0 and index 2 at $1000.
  const uint64_t end = uint64_t{1} << 32;
  PlacementPicture picture =
      Picture(end, {Box(MapKind::Image, 0, 0x2000), Box(MapKind::Fixed, 0, 1),
                    Box(MapKind::Floating, 0x1000, 0x1001),
                    Box(MapKind::Appended, 0x80000000, 0x80000001), Box(MapKind::Range, 0x40, 0x40),
                    Box(MapKind::Unused, 0x40, 0x40), Box(MapKind::Unused, 0x80, 0x81)});
  MapDrawing drawing = DrawMap(picture, 800);
  ASSERT_TRUE(AnyBroken(drawing));
  int breaks = 0;
  std::set<std::string> tick_labels;
  for (const MapShape& shape : Shapes(drawing, MapRole::TickLabel)) tick_labels.insert(shape.Text);
  for (const MapStretch& stretch : drawing.Stretches) {
    if (!stretch.Broken) continue;
    ++breaks;
    // A break has the same drawn width however many bytes it leaves out, which is what frees the
    // room for the boxes that are too small.
    EXPECT_NEAR(stretch.Right - stretch.Left, kMapBreakWidth, 1e-9);
    for (const MapBox& box : picture.Boxes) {
      // The image is the one kind that may be broken, so its edges and its span are no constraint
      // here.
      if (box.Kind == MapKind::Image) continue;
      // The comparisons are strict, so a box may begin or end exactly at the edge of a break, as
      // the byte ending at $81 does. The third check catches a box that covers the whole break and
      // so has no edge inside it.
      EXPECT_FALSE(box.Start > stretch.Start && box.Start < stretch.End) << HexAddress(box.Start);
      EXPECT_FALSE(box.End > stretch.Start && box.End < stretch.End) << HexAddress(box.End);
      EXPECT_FALSE(box.Start <= stretch.Start && box.End >= stretch.End && box.End > box.Start)
          << "no segment or range is broken: " << HexAddress(box.Start);
    }
  }
  // Each break is marked by two strokes, so the number of Break shapes is twice the number of
  // broken stretches.
  EXPECT_EQ(Shapes(drawing, MapRole::Break).size(), static_cast<size_t>(2 * breaks));
  EXPECT_TRUE(tick_labels.count("$81")) << "the stretch before the segment at $1000";
  EXPECT_TRUE(tick_labels.count("$1000")) << "the stretch after the byte at $80";
  int right = drawing.Width - kMapMargin;
  // Boxes 1 to 3 are the segments of one byte. Besides being visible they must stay between the
  // row names and the right margin, since widening a box could push it out of the bar.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_GE(drawing.Rects[i].Width, kMapMinVisible - 1) << "a byte in 4 GiB: " << i;
    EXPECT_LE(drawing.Rects[i].X + drawing.Rects[i].Width, right) << i;
    EXPECT_GE(drawing.Rects[i].X, kMapMargin + kMapRowNameWidth) << i;
  }
  // The two empty boxes at $40 are treated differently: the range gets a minimum width so that it
  // can be found, while the unused space gets none, as it would hide a neighbour.
  EXPECT_EQ(drawing.Rects[4].Width, kMapMinBoxWidth) << "an empty range is still seen";
  EXPECT_EQ(drawing.Rects[5].Width, 0) << "no unused space covers what lies beside it";
  // Checked in address order, 0, $80, $1000, which is box order 1, 6, 2. Widened boxes must not
  // run into the next one.
  EXPECT_LE(drawing.Rects[1].X + drawing.Rects[1].Width, drawing.Rects[6].X) << "in order";
  EXPECT_LE(drawing.Rects[6].X + drawing.Rects[6].Width, drawing.Rects[2].X);

  // Boxes wide enough on a linear axis leave it unbroken.
  PlacementPicture wide =
      Picture(0x1000, {Box(MapKind::Image, 0, 0x1000), Box(MapKind::Fixed, 0x800, 0x840)});
  // The fixed segment has 64 of 4096 bytes, a 64th of the bar, which is some ten pixels at this
  // width.
  EXPECT_FALSE(AnyBroken(DrawMap(wide, 800)));
  EXPECT_TRUE(Shapes(DrawMap(wide, 800), MapRole::Break).empty());
}

TEST(LayoutTest, TicksStandAtRoundAddressesCloseEnoughToReadAnAddress) {
  // Two round image sizes and one that is not: $123456 is no multiple of a large power of two, so
  // its last label stands off the grid of the others.
  for (uint64_t end : {uint64_t{0x1000}, uint64_t{0x6000}, uint64_t{0x123456}}) {
    // The fixed box covers a sixth of the axis, wide enough to need no break, so the ticks can be
    // tested on one linear stretch.
    PlacementPicture picture =
        Picture(end, {Box(MapKind::Image, 0, end), Box(MapKind::Fixed, end / 3, end / 2)});
    MapDrawing drawing = DrawMap(picture, 900);
    ASSERT_FALSE(AnyBroken(drawing));
    // At least 20 ticks, none further apart than a 20th of the bar. The extra pixel allows for
    // tick positions being rounded to whole pixels.
    int span = BarRight(drawing.Width) - BarLeft();
    std::vector<int> xs;
    for (const MapShape& tick : Shapes(drawing, MapRole::Tick)) xs.push_back(tick.X);
    ASSERT_GE(xs.size(), 20u) << HexAddress(end);
    for (size_t i = 1; i < xs.size(); ++i) {
      EXPECT_GT(xs[i], xs[i - 1]);
      EXPECT_LE(xs[i] - xs[i - 1], span / 20 + 1) << HexAddress(end);
    }
    // Their addresses are multiples of one power of two of at least 2 digits' worth.
    std::vector<uint64_t> labelled;
    for (const MapShape& label : Shapes(drawing, MapRole::TickLabel)) {
      // Reads the address back from the label: substr(1) drops the "$" and the rest is parsed as
      // hex, so "$400" gives 1024.
      uint64_t at = std::stoull(label.Text.substr(1), nullptr, 16);
      // The two ends of the axis are labelled whether they fall on the grid or not, so they are
      // kept out of the check for multiples.
      if (at != 0 && at != end) labelled.push_back(at);
    }
    ASSERT_GE(labelled.size(), 4u) << HexAddress(end);
    uint64_t step = labelled[1] - labelled[0];
    // A power of two has a single bit set, so it shares none with the number below it: for $400,
    // $400 & $3FF is 0, while for $600, $600 & $5FF is $400.
    EXPECT_EQ(step & (step - 1), 0u) << "a power of two: " << HexAddress(step);
    for (uint64_t at : labelled) EXPECT_EQ(at % step, 0u) << HexAddress(at);
    // No two tick labels overlap.
    std::vector<MapShape> labels = Shapes(drawing, MapRole::TickLabel);
    for (size_t i = 0; i < labels.size(); ++i) {
      for (size_t j = i + 1; j < labels.size(); ++j) {
        EXPECT_NE(labels[i].Text, labels[j].Text);
      }
    }
  }
}

// The text spans of the labels of one kind, by row (their baseline).
struct Span {
  int From;
  int To;
  int Y;
};

// Works out the horizontal extent from the anchor, with the width taken as kMapCharWidth per byte,
// which is right for the plain ASCII labels used here. A text 30 pixels wide at X 100 covers
// 100-130 for a start anchor, 70-100 for an end anchor and 85-115 for a centred one.
Span SpanOf(const MapShape& text) {
  int w = static_cast<int>(text.Text.size()) * kMapCharWidth;
  int from = text.Anchor == MapAnchor::Start ? text.X
             : text.Anchor == MapAnchor::End ? text.X - w
                                             : text.X - w / 2;
  return {from, from + w, text.Y};
}

TEST(LayoutTest, NamesGoInsideUnderALeaderOrOnHoverByTheirRoom) {
  // A wide segment, a narrow one with room under it, and a crowd of narrow ones side by side.
  std::vector<MapBox> boxes = {Box(MapKind::Image, 0, 0x10000),
                               Box(MapKind::Fixed, 0x1000, 0x3000, "Wide"),
                               Box(MapKind::Fixed, 0x5000, 0x5040, "Narrow")};
  // Twelve segments of $40 bytes without a gap, from $9000 to $9300. On an axis of $10000 bytes
  // they are about a pixel each, so no name fits inside and they compete for the same room below.
  for (uint64_t i = 0; i < 12; ++i) {
    boxes.push_back(
        Box(MapKind::Fixed, 0x9000 + i * 0x40, 0x9040 + i * 0x40, "Crowded" + std::to_string(i)));
  }
  PlacementPicture picture = Picture(0x10000, boxes);
  MapDrawing drawing = DrawMap(picture, 800);
  std::map<int, std::string> how;  // each box's label, by role
  for (const MapShape& shape : drawing.Shapes) {
    // Shapes that belong to no box carry a negative index, and these must not enter the map as if
    // they were a box.
    if (shape.Box < 0) continue;
    if (shape.Role == MapRole::BoxLabel) how[shape.Box] = "inside";
    if (shape.Role == MapRole::LaneLabel) how[shape.Box] = "leader";
  }
  EXPECT_EQ(how[1], "inside");
  EXPECT_EQ(how[2], "leader");
  int hover = 0;
  // Boxes 3 to 14 are the crowd. A box that is missing from the map has no drawn label, so its
  // name is left to the hover text.
  for (int i = 3; i < 15; ++i) hover += how.count(i) == 0 ? 1 : 0;
  EXPECT_GT(hover, 0) << "a crowd leaves some names to the hover text";
  EXPECT_LT(hover, 12) << "the lanes take some of the crowd";
  // A leader goes from its box down to its label, and no leader crosses another label.
  std::vector<MapShape> leaders = Shapes(drawing, MapRole::Leader);
  std::vector<MapShape> labels = Shapes(drawing, MapRole::LaneLabel);
  // One leader for each label in a lane. A mismatch would make the checks below miss a label, so
  // the test stops here.
  ASSERT_EQ(leaders.size(), labels.size());
  for (const MapShape& leader : leaders) {
    const MapRect& rect = drawing.Rects[static_cast<size_t>(leader.Box)];
    // Y grows downwards, so Y plus Height is the lower edge of the box: the leader starts there
    // and somewhere within the width of the box.
    EXPECT_EQ(leader.Y, rect.Y + rect.Height);
    EXPECT_GE(leader.X, rect.X);
    EXPECT_LE(leader.X, rect.X + rect.Width);
    for (const MapShape& label : labels) {
      if (label.Box == leader.Box) continue;
      Span s = SpanOf(label);
      // Leaders are taken as upright here, so X alone decides whether the leader meets the label's
      // span. It then crosses when the top of the label, its baseline less the font size, lies
      // above the leader's lower end Y2. The label's own leader was skipped, as it ends at that
      // label.
      bool crosses = leader.X >= s.From && leader.X <= s.To && s.Y - kMapFontSize < leader.Y2;
      EXPECT_FALSE(crosses) << picture.Boxes[leader.Box].Label << " over " << label.Text;
    }
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    for (size_t j = i + 1; j < labels.size(); ++j) {
      Span a = SpanOf(labels[i]);
      Span b = SpanOf(labels[j]);
      // Labels with different baselines stand in different lanes and may share X positions. In one
      // lane the spans must be apart, and the strict comparison refuses even a shared edge.
      if (a.Y != b.Y) continue;
      EXPECT_TRUE(a.To < b.From || b.To < a.From) << labels[i].Text;
    }
  }
}

// A text's box as drawn: its span and the font's height over its baseline.
struct TextBox {
  int Left, Top, Right, Bottom;
};
// A text's Y is its baseline. The box reaches up by the font size less one pixel and two pixels
// below the baseline, where the tails of letters such as g hang.
TextBox BoxOf(const MapShape& text) {
  Span s = SpanOf(text);
  return {s.From, s.Y - kMapFontSize + 1, s.To, s.Y + 2};
}

// True when the line passes through the box, sampled along its length.
bool Crosses(const MapShape& line, const TextBox& box) {
  // One step for each pixel along the longer side, so samples are no more than a pixel apart in
  // either direction. The lower bound of 1 keeps a line of zero length, which is a single point,
  // from dividing by zero.
  int steps = std::max({std::abs(line.X2 - line.X), std::abs(line.Y2 - line.Y), 1});
  for (int step = 0; step <= steps; ++step) {
    double x = line.X + (line.X2 - line.X) * step / static_cast<double>(steps);
    double y = line.Y + (line.Y2 - line.Y) * step / static_cast<double>(steps);
    // The left and right edges count as a hit, but the top and bottom do not, so a line that ends
    // exactly on the upper edge of a text does not cross it.
    if (x >= box.Left && x <= box.Right && y > box.Top && y < box.Bottom) return true;
  }
  return false;
}

// What makes the map hard to read: an axis address with a leader through it and nothing over
// the leader, a break's stroke through a range's fill, a break's address neither drawn nor in
// the hover text of its mark.
std::vector<std::string> Unreadable(const PlacementPicture& picture, const MapDrawing& drawing) {
  std::vector<std::string> problems;
  const std::vector<MapShape>& shapes = drawing.Shapes;
  std::set<std::string> shown;
  // Collects the texts before anything is judged, because the label of an address can come later
  // in the list than the break that needs it. Break shapes carry their stretch as text, so both
  // sources go into one set.
  for (size_t a = 0; a < shapes.size(); ++a) {
    if (shapes[a].Role == MapRole::TickLabel) shown.insert(shapes[a].Text);
    if (shapes[a].Role == MapRole::Break) shown.insert(shapes[a].Text);
  }
  for (size_t a = 0; a < shapes.size(); ++a) {
    const MapShape& address = shapes[a];
    if (address.Role == MapRole::TickLabel) {
      TextBox box = BoxOf(address);
      for (size_t l = 0; l < shapes.size(); ++l) {
        if (shapes[l].Role != MapRole::Leader || !Crosses(shapes[l], box)) continue;
        bool backed = false;
        // Later shapes are painted over earlier ones, so only a backing after the leader can hide
        // it. It must be white and cover the whole box of the address; one that covers part of it
        // would leave a piece of the leader showing through.
        for (size_t b = l + 1; b < shapes.size(); ++b) {
          const MapShape& r = shapes[b];
          backed = backed ||
                   (r.Role == MapRole::TickBacking && r.Fill == 0xFFFFFF && r.X <= box.Left &&
                    r.X + r.Width >= box.Right && r.Y <= box.Top && r.Y + r.Height >= box.Bottom);
        }
        if (!backed) problems.push_back("a leader through " + address.Text);
      }
    }
    // Captions are the fill texts of the ranges, such as "Dispose 000: 100% used". Unlike a leader
    // under an address, a stroke here has no backing that would excuse it.
    if (address.Role == MapRole::Caption) {
      for (const MapShape& stroke : shapes) {
        if (stroke.Role == MapRole::Break && Crosses(stroke, BoxOf(address))) {
          problems.push_back("a break through " + address.Text);
        }
      }
    }
  }
  for (const MapStretch& stretch : drawing.Stretches) {
    if (!stretch.Broken) continue;
    // The same form as the text of a break's strokes, for instance "$81-$1000", so one lookup
    // tells whether the hover text gives both addresses.
    std::string left_out = HexAddress(stretch.Start) + "-" + HexAddress(stretch.End);
    for (uint64_t at : {stretch.Start, stretch.End}) {
      // The start and the end of the axis are no addresses that a break hides, so they are not
      // asked for.
      if (at == 0 || at == picture.End) continue;
      if (shown.count(HexAddress(at)) == 0 && shown.count(left_out) == 0) {
        problems.push_back("the break address " + HexAddress(at) + " is lost");
      }
    }
  }
  return problems;
}

// The example's placement: three fixed segments, two small ranges far apart, one segment
// appended under MaxSize.
PlacementPicture ExamplePicture() {
  // The axis goes on to the limit at $1400, past the image end at $1000, so the appended segment
  // and the free space after it are part of the picture. Small boxes with wide gaps between them
  // make the axis break.
  PlacementPicture picture = Picture(
      0x1400,
      {Box(MapKind::Image, 0, 0x1000), Box(MapKind::Fixed, 0x10, 0x18, "Pointers"),
       Box(MapKind::Fixed, 0x100, 0x180, "Prices"), Box(MapKind::Fixed, 0x200, 0x400, "Tiles"),
       Box(MapKind::Range, 0x20, 0x60, "Dispose 000: 100% used ($40 of $40)"),
       Box(MapKind::Floating, 0x20, 0x33, "Greeting"),
       Box(MapKind::Floating, 0x33, 0x60, "Credits"), Box(MapKind::Unused, 0x60, 0x60),
       Box(MapKind::Range, 0xC00, 0xC40, "Dispose 001: 94% used ($3D of $40)"),
       Box(MapKind::Floating, 0xC00, 0xC26, "Cave"), Box(MapKind::Floating, 0xC26, 0xC3D, "Over"),
       Box(MapKind::Unused, 0xC3D, 0xC40), Box(MapKind::Appended, 0x1000, 0x101E, "Sword")});
  // The helper sets only End and Boxes. These two values complete the picture as it would be with
  // an image of $1000 bytes and a MaxSize of $1400.
  picture.ImageEnd = 0x1000;
  picture.Limit = 0x1400;
  return picture;
}

// Three hundred texts of many lengths into a 64 KiB image: one large range, two small ones far
// apart, what fits nowhere appended under MaxSize.
PlacementPicture ManyTextsPicture() {
  PlacementPicture picture = Picture(
      0x14000, {Box(MapKind::Image, 0, 0x10000), Box(MapKind::Fixed, 0x10, 0x12, "Pointers")});
  picture.ImageEnd = 0x10000;
  picture.Limit = 0x14000;
  std::vector<uint64_t> sizes;
  // Sizes go from 7 to 126 and jump about without a random source, so the picture is the same in
  // each run: the first five are 7, 44, 81, 118 and 35.
  for (uint64_t i = 0; i < 300; ++i) sizes.push_back(7 + (i * 37) % 120);
  size_t next = 0;
  // The index next runs on from range to range, so a text is placed once. A range that is reached
  // after the texts have run out holds only its unused box.
  for (auto [start, end] :
       {std::pair<uint64_t, uint64_t>{0x2000, 0x8000}, {0x9000, 0x9400}, {0xF000, 0xF400}}) {
    picture.Boxes.push_back(Box(MapKind::Range, start, end, "Dispose: full"));
    uint64_t at = start;
    // Filling stops at the first text that does not fit; smaller ones after it are not tried,
    // which keeps the lines in their order.
    for (; next < sizes.size() && at + sizes[next] <= end; ++next) {
      picture.Boxes.push_back(
          Box(MapKind::Floating, at, at + sizes[next], "Line" + std::to_string(next)));
      at += sizes[next];
    }
    // Added even when the last text ends exactly at the end of the range; the box is then empty,
    // as in a picture made from a real placement.
    picture.Boxes.push_back(Box(MapKind::Unused, at, end));
  }
  for (uint64_t at = 0x10000; next < sizes.size(); ++next) {
    picture.Boxes.push_back(
        Box(MapKind::Appended, at, at + sizes[next], "Line" + std::to_string(next)));
    at += sizes[next];
  }
  return picture;
}

// The width belongs to the case because it decides how crowded the axis is: the same picture is
// tried at the narrowest width and at 1000 pixels.
struct ReadableCase {
  const char* Name;
  PlacementPicture Picture;
  int Width;
};

void PrintTo(const ReadableCase& c, std::ostream* os) {
  *os << c.Name;
}

class ReadableTest : public ::testing::TestWithParam<ReadableCase> {};

// Leaders pass under the axis addresses, breaks leave the ranges' fill alone, and every address
// at a break is drawn or shown on hover.
TEST_P(ReadableTest, LeadersBreaksAndTheirAddressesLeaveEachOtherReadable) {
  const ReadableCase& c = GetParam();
  MapDrawing drawing = DrawMap(c.Picture, c.Width);
  // Guards against passing for nothing: without leaders and breaks Unreadable would have little to
  // look at and would return an empty list.
  EXPECT_FALSE(Shapes(drawing, MapRole::Leader).empty()) << "the case has leaders";
  EXPECT_TRUE(AnyBroken(drawing)) << "the case has breaks";
  std::vector<std::string> problems = Unreadable(c.Picture, drawing);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(Maps, ReadableTest,
                         ::testing::Values(ReadableCase{"example", ExamplePicture(), kMapNarrowest},
                                           ReadableCase{"example_wide", ExamplePicture(), 1000},
                                           ReadableCase{"many_texts", ManyTextsPicture(),
                                                        kMapNarrowest}),
                         [](const ::testing::TestParamInfo<ReadableCase>& param) {
                           // The name goes to GoogleTest unchanged, so it may hold only letters,
                           // digits and underscores. That is why these rows say "example_wide",
                           // where other tables have blanks in their names.
                           return std::string(param.param.Name);
                         });

// A window shows a break's stretch when the pointer is on one of its strokes, so an address
// that found no room on the axis is still there to be read.
TEST(LayoutTest, ABreakUnderThePointerGivesTheStretchItLeavesOut) {
  MapDrawing drawing = DrawMap(ExamplePicture(), kMapNarrowest);
  std::vector<MapShape> strokes = Shapes(drawing, MapRole::Break);
  ASSERT_FALSE(strokes.empty());
  for (const MapShape& stroke : strokes) {
    // BreakAt answers with an empty string away from the strokes, so a stroke without text could
    // not be told from a miss.
    ASSERT_FALSE(stroke.Text.empty());
    int x = (stroke.X + stroke.X2) / 2;
    int y = (stroke.Y + stroke.Y2) / 2;
    EXPECT_EQ(BreakAt(drawing, x, y), stroke.Text) << "on the stroke at " << x << "," << y;
    // The pointer need not be exactly on the line: two pixels beside its lower end must still find
    // it, as the strokes are thin.
    EXPECT_EQ(BreakAt(drawing, stroke.X2 + 2, stroke.Y2), stroke.Text) << "just beside its end";
  }
  // Off every stroke: above the picture and below it, under a stroke's own x.
  EXPECT_EQ(BreakAt(drawing, strokes[0].X, -50), "");
  // Uses the X of a real stroke with a Y outside the drawing, which shows that the height counts
  // and not just the column.
  EXPECT_EQ(BreakAt(drawing, strokes[0].X, drawing.Height + 50), "");
}

TEST(PictureTest, ADisposeRangeShowsItsFill) {
  // Small fills the 16 bytes of the first range. A and B go into the second, $1000 + $16C3 = $26C3
  // of $6000 bytes, which is 40.4 percent and is written as 40.
  InjectorTables tables =
      MakeTables({{"Small", kFloating, 0x10}, {"A", kFloating, 0x1000}, {"B", kFloating, 0x16C3}},
                 {{0x20, 0x30}, {0x1000, 0x7000}}, 0x8000, kNoLimit);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  std::vector<std::string> fills;
  for (const MapBox& box : picture.Boxes) {
    if (box.Kind == MapKind::Range) fills.push_back(box.Label);
  }
  EXPECT_EQ(fills, (std::vector<std::string>{"Dispose 000: 100% used ($10 of $10)",
                                             "Dispose 001: 40% used ($26C3 of $6000)"}));
  // Drawn over its row or under a leader.
  MapDrawing drawing = DrawMap(picture, 800);
  // The first range has 16 bytes of $8000 and is far too narrow for its text, so either place
  // counts: a caption over the row or a label at the end of a leader.
  std::set<std::string> drawn;
  for (const MapShape& shape : drawing.Shapes) {
    if (shape.Role == MapRole::Caption || shape.Role == MapRole::LaneLabel)
      drawn.insert(shape.Text);
  }
  for (const std::string& fill : fills) EXPECT_TRUE(drawn.count(fill)) << fill;
}

// The segment is appended from $1000 to $1040, well short of the limit, so it is the limit of
// $1400 that sets the end of the axis.
TEST(PictureTest, TheLimitAndTheImageEndAreLinesWithTheirAddresses) {
  InjectorTables tables = MakeTables({{"T", kFloating, 0x40}}, {}, 0x1000, 0x1400);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  EXPECT_EQ(picture.End, 0x1400u) << "the axis reaches the limit";
  MapDrawing drawing = DrawMap(picture, 800);
  // Built from the same picture and the drawing's own width, so it gives the same pixel for an
  // address as the drawing did. Another width would shift the positions.
  MapAxis axis(picture, drawing.Width);
  std::vector<MapShape> limit = Shapes(drawing, MapRole::Limit);
  std::vector<MapShape> end = Shapes(drawing, MapRole::FileEnd);
  ASSERT_EQ(limit.size(), 1u);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(limit[0].X, axis.X(0x1400));
  EXPECT_EQ(limit[0].X2, limit[0].X) << "upright";
  EXPECT_EQ(end[0].X, axis.X(0x1000));
  // The file end line must start above the image row and reach at least the bottom of the free
  // row, so that it can be followed through the rows between them.
  EXPECT_LT(end[0].Y, RowTop(MapRow::Image));
  EXPECT_GE(end[0].Y2, RowTop(MapRow::Free) + kMapRowHeight);
  std::set<std::string> texts;
  for (const MapShape& label : Shapes(drawing, MapRole::LineLabel)) texts.insert(label.Text);
  EXPECT_EQ(texts, (std::set<std::string>{"File End $1000", "MaxSize $1400"}));
  // Without a limit there is no limit line.
  InjectorTables unlimited = MakeTables({{"T", kFloating, 0x40}}, {}, 0x1000, kNoLimit);
  picture = MakePlacementPicture(PlaceSegments(unlimited), unlimited);
  EXPECT_TRUE(Shapes(DrawMap(picture, 800), MapRole::Limit).empty());
}

// One failure while appending and one inside a range. The overshoot is the end less the limit:
// $140 - $120 = $20 for the first and $110 - $108 = $8 for the second.
TEST(PictureTest, AFailedPlacementMarksTheSegmentThatDidNotFit) {
  struct Case {
    InjectorTables Tables;
    uint64_t Start, End;
    std::string Text;
  } cases[] = {
      {MakeTables({{"Fits", kFloating, 0x10}, {"Too", kFloating, 0x40}}, {{0x10, 0x20}}, 0x100,
                  0x120),
       0x100, 0x140, "Segment 001 - Too did not fit: $100 - $140, $20 past MaxSize"},
      {MakeTables({{"In", kFloating, 0x20}}, {{0xF0, 0x200}, {0x300, 0x310}}, 0x100, 0x108), 0xF0,
       0x110, "Segment 000 - In did not fit: $F0 - $110, $8 past MaxSize"},
  };
  for (const Case& c : cases) {
    InjectorTables tables = c.Tables;
    PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
    // The failure fields below have a meaning only when the placement failed, so the test stops
    // here if it did not.
    ASSERT_TRUE(picture.Failed);
    EXPECT_EQ(picture.FailedAt.Start, c.Start);
    EXPECT_EQ(picture.FailedAt.End, c.End);
    // Stops before the index is used: a negative FailedBox would read outside Boxes and Rects.
    ASSERT_GE(picture.FailedBox, 0);
    EXPECT_EQ(picture.Boxes[picture.FailedBox].Start, c.Start);
    MapDrawing drawing = DrawMap(picture, 800);
    std::vector<MapShape> marks = Shapes(drawing, MapRole::Failed);
    ASSERT_EQ(marks.size(), 1u);
    const MapRect& rect = drawing.Rects[static_cast<size_t>(picture.FailedBox)];
    // The mark must enclose the box on its four sides and may be larger, so its exact margin is
    // left open.
    EXPECT_LE(marks[0].X, rect.X);
    EXPECT_GE(marks[0].X + marks[0].Width, rect.X + rect.Width);
    EXPECT_LE(marks[0].Y, rect.Y);
    EXPECT_GE(marks[0].Y + marks[0].Height, rect.Y + rect.Height);
    std::set<std::string> texts;
    for (const MapShape& label : Shapes(drawing, MapRole::LineLabel)) texts.insert(label.Text);
    EXPECT_TRUE(texts.count(c.Text)) << c.Text;
    EXPECT_TRUE(texts.count("MaxSize " + HexAddress(tables.FileSizeLimit)));
  }
}

// The tables hold no range and no fixed segment, yet the six kinds are listed. The last three
// entries come from this picture: it has a file end, a limit and a segment of $200 bytes that
// passes it. The vector also fixes their order.
TEST(LayoutTest, ALegendNamesEveryKindAndTheMarksThePictureHolds) {
  InjectorTables tables = MakeTables({{"Too", kFloating, 0x200}}, {}, 0x400, 0x500);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  MapDrawing drawing = DrawMap(picture, 800);
  std::vector<std::string> names;
  for (const MapShape& label : Shapes(drawing, MapRole::LegendLabel)) names.push_back(label.Text);
  EXPECT_EQ(names, (std::vector<std::string>{"image", "fixed segment", "dispose range",
                                             "floating segment", "unused space", "appended at end",
                                             "file end", "MaxSize limit", "did not fit"}));
  // One colour sample for each name, so the two lists cannot drift apart.
  EXPECT_EQ(Shapes(drawing, MapRole::Legend).size(), names.size());
  for (const MapShape& shape : drawing.Shapes) {
    EXPECT_LE(shape.Y + shape.Height, drawing.Height) << RoleName(shape.Role);
  }
}

// Tables with two banks, the ranges cut at their windows as the injector cuts them.
InjectorTables BankedTables() {
  // The windows cut the two ranges into five: 40-60, 60-80, 200-280, 280-2C0 and 2C0-300. The
  // window of Upper goes on to $100, but there is no range beyond $80 for it to cut.
  InjectorTables tables = MakeTables({{"Hi", kFloating, 8}, {"Plain", kFloating, 4}},
                                     {{0x40, 0x80}, {0x200, 0x300}}, 0x400, kNoLimit);
  tables.Banks = {{"Upper", {{0x60, 0x100, kNoPlace}}}, {"Far", {{0x280, 0x2C0, kNoPlace}}}};
  // The bank is an index into Banks, so this ties Hi to Upper. Plain is left without a bank.
  tables.Segments[0].Bank = 0;
  // Has to follow the assignment of Banks, since the cuts are made at their windows; with no banks
  // set the two ranges would stay whole.
  tables.DisposeRanges = CutAtBanks(tables.DisposeRanges, tables.Banks);
  return tables;
}

TEST(BankMapTest, EachWindowIsABandUnderTheFreeRowWithItsBanksName) {
  InjectorTables tables = BankedTables();
  Placement placement = PlaceSegments(tables);
  // With a failed placement the picture could end early, and the checks below would fail for the
  // wrong reason.
  ASSERT_EQ(placement.Failure, PlacementFailure::None);
  PlacementPicture picture = MakePlacementPicture(placement, tables);
  ASSERT_EQ(picture.Banks.size(), 2u);
  EXPECT_EQ(picture.Banks[0].Start, 0x60u);
  EXPECT_EQ(picture.Banks[0].End, 0x100u);
  EXPECT_EQ(picture.Banks[0].Label, "Upper");
  EXPECT_EQ(picture.Banks[1].Title, "Bank Far: Offset $280  End $2C0");

  MapDrawing drawing = DrawMap(picture, 1200);
  std::vector<MapShape> bands = Shapes(drawing, MapRole::Bank);
  ASSERT_EQ(bands.size(), 2u);
  for (size_t i = 0; i < bands.size(); ++i) {
    // Left and right edges are both compared through XOf, so the band ends on the same pixels as a
    // box with the same addresses would.
    EXPECT_EQ(bands[i].X, XOf(drawing, picture.Banks[i].Start)) << i;
    EXPECT_EQ(bands[i].X + bands[i].Width, XOf(drawing, picture.Banks[i].End)) << i;
    EXPECT_GE(bands[i].Y, RowTop(MapRow::Free) + kMapRowHeight) << "under the free row";
    EXPECT_LE(bands[i].Y + bands[i].Height, AxisTop(picture)) << "over the axis";
  }
  std::vector<MapShape> names = Shapes(drawing, MapRole::BankLabel);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].Text, "Upper");
  EXPECT_EQ(names[1].Text, "Far");
  // The axis moves down to make room for the band. Its position therefore depends on the picture,
  // and AxisTop without an argument is the place it has when there are no banks.
  for (const MapShape& axis : Shapes(drawing, MapRole::Axis)) {
    EXPECT_EQ(axis.Y, AxisTop(picture));
  }
  EXPECT_GT(AxisTop(picture), AxisTop());
  std::vector<std::string> legend;
  for (const MapShape& label : Shapes(drawing, MapRole::LegendLabel)) legend.push_back(label.Text);
  EXPECT_NE(std::find(legend.begin(), legend.end(), "bank window"), legend.end());
  for (const MapShape& shape : drawing.Shapes) {
    EXPECT_LE(shape.Y + shape.Height, drawing.Height) << RoleName(shape.Role);
  }
}

TEST(BankMapTest, TheHoverOfASegmentOrRangeOfABankNamesIt) {
  InjectorTables tables = BankedTables();
  Placement placement = PlaceSegments(tables);
  PlacementPicture picture = MakePlacementPicture(placement, tables);
  std::vector<std::string> boxes;
  for (const MapBox& box : picture.Boxes) boxes.push_back(Describe(box));
  // Plain takes the first range at $40. Hi may only go where its bank is, so it passes over 40-60
  // and lands at $60. The bank's name ends the titles of its ranges and segments, while an unused
  // box does not carry it, as 68-80 shows.
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "image 0-400 Image: Offset $0  End $400",
                       "range 40-60 Dispose 000: Offset $40  End $60  Size $20",
                       "floating 40-44 Segment 001 - Plain: Offset $40  Size $4",
                       "unused 44-60 Unused Space: Offset $44  Size $1C",
                       "range 60-80 Dispose 001: Offset $60  End $80  Size $20  Bank Upper",
                       "floating 60-68 Segment 000 - Hi: Offset $60  Size $8  Bank Upper",
                       "unused 68-80 Unused Space: Offset $68  Size $18",
                       "range 200-280 Dispose 002: Offset $200  End $280  Size $80",
                       "unused 200-280 Unused Space: Offset $200  Size $80",
                       "range 280-2C0 Dispose 003: Offset $280  End $2C0  Size $40  Bank Far",
                       "unused 280-2C0 Unused Space: Offset $280  Size $40",
                       "range 2C0-300 Dispose 004: Offset $2C0  End $300  Size $40",
                       "unused 2C0-300 Unused Space: Offset $2C0  Size $40"}));
}

TEST(BankMapTest, APictureWithoutBanksHasNoBand) {
  InjectorTables tables = MakeTables({{"Hi", kFloating, 8}}, {{0x40, 0x80}}, 0x400, kNoLimit);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  EXPECT_TRUE(picture.Banks.empty());
  MapDrawing drawing = DrawMap(picture, 800);
  EXPECT_TRUE(Shapes(drawing, MapRole::Bank).empty());
  EXPECT_TRUE(Shapes(drawing, MapRole::BankLabel).empty());
  EXPECT_EQ(AxisTop(picture), AxisTop());
  for (const MapShape& axis : Shapes(drawing, MapRole::Axis)) EXPECT_EQ(axis.Y, AxisTop());
  // A bank adds the band and its legend entry, which opens a third row of the legend here (the
  // seven entries and the break's fill two rows of four).
  InjectorTables banked = tables;
  // The window lies past the image and the only range, so nothing needs cutting and the two
  // pictures differ in the bank alone.
  banked.Banks = {{"Far", {{0x1000, 0x2000, kNoPlace}}}};
  PlacementPicture with_bank = MakePlacementPicture(PlaceSegments(banked), banked);
  EXPECT_EQ(MapHeight(with_bank),
            MapHeight(picture) + AxisTop(with_bank) - AxisTop() + kMapLegendHeight);
}

TEST(LayoutTest, ManySmallSegmentsWidenThePictureUpToALimit) {
  // A single box asks for no extra room, so the width is the lower bound; the second argument
  // raises it to that of the window.
  PlacementPicture few = Picture(100, {Box(MapKind::Image, 0, 100)});
  EXPECT_EQ(MapWidth(few), kMapNarrowest);
  EXPECT_EQ(MapWidth(few, 900), 900) << "as wide as the window that shows it";
  // 200 segments of 4 bytes in a range: the picture grows until each shows.
  PlacementPicture grown = Picture(
      0x2000, {Box(MapKind::Image, 0, 0x2000), Box(MapKind::Range, 0x1000, 0x1000 + 200 * 4)});
  // The 200 segments fill the range exactly, 200 * 4 = 800 bytes. With the image and the range
  // that makes 202 boxes.
  for (uint64_t i = 0; i < 200; ++i) {
    grown.Boxes.push_back(Box(MapKind::Floating, 0x1000 + 4 * i, 0x1004 + 4 * i));
  }
  int width = MapWidth(grown);
  EXPECT_GT(width, kMapNarrowest);
  // The right side is the most that 202 boxes may ask for. Staying below it shows that the growth
  // stopped as soon as the segments were visible.
  EXPECT_LT(width, 202 * kMapPixelsPerBox + 2 * kMapMargin + kMapRowNameWidth);
  std::vector<MapRect> rects = LayOutMap(grown, width);
  // ASSERT ends the loop at the first segment that is too narrow, instead of printing up to 200
  // messages about the same cause.
  for (size_t i = 2; i < rects.size(); ++i) ASSERT_GE(rects[i].Width, kMapMinVisible - 1) << i;
  // 300 segments of 2 to 9 bytes: at most so many pixels a box, the thinnest drawn a little
  // wider than their bytes, the rest true to them.
  PlacementPicture range = Picture(0x2000, {Box(MapKind::Image, 0, 0x2000)});
  uint64_t at = 0x1000;
  // The range has room for 300 segments of 9 bytes, 2700 in total. The sizes run from 2 to 9 and
  // add up to 1642, so 1058 bytes are left for the unused box.
  range.Boxes.push_back(Box(MapKind::Range, at, at + 300 * 9));
  for (uint64_t i = 0; i < 300; ++i) {
    uint64_t size = 2 + i % 8;
    range.Boxes.push_back(Box(MapKind::Floating, at, at + size));
    at += size;
  }
  range.Boxes.push_back(Box(MapKind::Unused, at, 0x1000 + 300 * 9));
  width = MapWidth(range);
  // The cap is reached exactly: 303 boxes are the image, the range, 300 segments and the unused
  // rest, plus the margins and the row names.
  EXPECT_EQ(width, 303 * kMapPixelsPerBox + 2 * kMapMargin + kMapRowNameWidth);
  // Without a width DrawMap picks the one MapWidth gives, as the next check confirms.
  MapDrawing drawing = DrawMap(range);
  EXPECT_EQ(drawing.Width, width);
  // Covers the segments only: it starts after the image and the range and leaves out the unused
  // box at the end.
  for (size_t i = 2; i + 1 < drawing.Rects.size(); ++i) {
    double bytes = static_cast<double>(range.Boxes[i].End - range.Boxes[i].Start);
    // A segment is as wide as its bytes unless that falls below the minimum box width, which then
    // takes over.
    double want = std::max<double>(bytes * drawing.PixelsPerByte, kMapMinBoxWidth);
    ASSERT_NEAR(drawing.Rects[i].Width, want, 1.0) << i;
  }
  PlacementPicture many;
  // 40000 segments would ask for far more than the widest picture, so the width stops at
  // kMapWidest. They are 3 bytes long and start 16 bytes apart.
  many.End = 40000 * 16;
  for (uint64_t i = 0; i < 40000; ++i) {
    many.Boxes.push_back(Box(MapKind::Fixed, i * 16, i * 16 + 3));
  }
  width = MapWidth(many);
  EXPECT_EQ(width, kMapWidest);
  rects = LayOutMap(many, width);
  ASSERT_EQ(rects.size(), many.Boxes.size());
  for (size_t i = 1; i < rects.size(); ++i) {
    // Compares the left edges, which must move on by at least a pixel, so neighbours do not
    // collapse into one mark even at the widest setting.
    ASSERT_GE(rects[i].X, rects[i - 1].X + 1) << "segments 16 bytes apart stay apart: " << i;
  }
}

TEST(LayoutTest, WhatARangeHoldsSitsInsideItsOutline) {
  PlacementPicture picture =
      Picture(0x100, {Box(MapKind::Range, 0, 0x100), Box(MapKind::Floating, 0, 0x80),
                      Box(MapKind::Unused, 0x80, 0x100)});
  // Range, segment and unused space share one row, so what the range holds is drawn lower at the
  // top and shorter at the bottom. The strict comparisons keep the outline visible on both sides.
  std::vector<MapRect> rects = LayOutMap(picture, 700);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_GT(rects[i].Y, rects[0].Y);
    EXPECT_LT(rects[i].Y + rects[i].Height, rects[0].Y + rects[0].Height);
  }
}

TEST(LayoutTest, AnAddressAndItsPlaceOnTheBarGoBothWays) {
  const uint64_t end = uint64_t{1} << 24;
  PlacementPicture picture =
      Picture(end, {Box(MapKind::Image, 0, end), Box(MapKind::Fixed, 0x100, 0x140),
                    Box(MapKind::Fixed, 0x800000, 0x800010)});
  // The same addresses are tried at two widths, so the way back and forth does not hang on one
  // lucky scale.
  for (int width : {800, 4000}) {
    MapDrawing drawing = DrawMap(picture, width);
    EXPECT_EQ(AddressAt(drawing, drawing.Rects[0].X), 0u) << "the image's box starts at 0";
    for (size_t i = 1; i < picture.Boxes.size(); ++i) {
      EXPECT_EQ(XOf(drawing, picture.Boxes[i].Start), drawing.Rects[i].X);
      uint64_t at = AddressAt(drawing, drawing.Rects[i].X);
      // Where a pixel stands for many bytes, AddressAt need not give back the very address of the
      // box. What must hold is that the address it gives is drawn at the same pixel.
      EXPECT_EQ(XOf(drawing, at), drawing.Rects[i].X) << HexAddress(at);
    }
    // Positions beside the bar are held to its ends: X 0 lies left of it and gives address 0, and
    // twice the width lies right of it and gives the end of the axis.
    EXPECT_EQ(AddressAt(drawing, 0), 0u);
    EXPECT_EQ(AddressAt(drawing, drawing.Width * 2), end);
  }
}

TEST(LayoutTest, ALabelFitsOnlyAWideEnoughBox) {
  MapRect wide{0, 0, 100, kMapRowHeight};
  MapRect narrow{0, 0, 20, kMapRowHeight};
  EXPECT_TRUE(LabelFits(wide, "Greeting"));
  EXPECT_FALSE(LabelFits(narrow, "Greeting"));
  // An empty label counts as not fitting however wide the box is, so no empty text is placed.
  EXPECT_FALSE(LabelFits(wide, ""));
  // Counted in characters, not bytes: six letters of two bytes each.
  EXPECT_TRUE(LabelFits(MapRect{0, 0, 6 * kMapCharWidth + 4, kMapRowHeight},
                        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
}

TEST(LayoutTest, HexAddressesAreWrittenAsInTheReport) {
  EXPECT_EQ(HexAddress(0), "$0");
  EXPECT_EQ(HexAddress(0xC3D), "$C3D");
  // The address needs 33 bits, so it would come out as "$0" if it passed through a 32-bit number
  // on the way.
  EXPECT_EQ(HexAddress(uint64_t{1} << 32), "$100000000");
}

}  // namespace
}  // namespace varnoke
