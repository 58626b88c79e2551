/*
 * Turns the outcome of a placement into a map of the file's addresses and then into shapes to
 * draw. MakePlacementPicture gathers boxes, notes and spans in addresses alone; MapAxis turns
 * addresses into pixels for one width, cutting out long stretches where nothing is placed so that
 * small boxes stay visible; DrawMap settles the width, lays out the boxes and appends the shapes
 * in painting order. One index names a box throughout: in the picture's Boxes, in the drawing's
 * Rects and in a shape's Box. BoxAt, BreakAt, AddressAt and XOf answer questions about a finished
 * drawing from its stored rectangles, shapes and stretches.
 */
#include "engine/placement/placement_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {
namespace {

// index must be a valid segment number. The end is added up in 64 bits, so a segment at the top of
// the address range ends past it instead of wrapping round to a low address.
MapBox SegmentBox(MapKind kind, const InjectorTables& tables, uint32_t index) {
  const Segment& segment = tables.Segments[index];
  MapBox box;
  box.Kind = kind;
  box.Start = segment.Dest;
  box.End = uint64_t{segment.Dest} + segment.Size;
  box.Index = index;
  box.Label = segment.Name.empty() ? msg::kMapUnnamed : segment.Name;
  box.Title = Format(msg::kMapSegment, index, box.Label.c_str(), segment.Dest, segment.Size);
  // A bank number outside the table means the segment has no bank to name, and the title ends
  // without one.
  if (segment.Bank < tables.Banks.size()) {
    box.Title += Format(msg::kMapBankOf, tables.Banks[segment.Bank].Name.c_str());
  }
  return box;
}

// What is left under the limit at an image end, as the report writes it.
std::string EndNote(const char* limited, const char* unlimited, uint64_t end,
                    const InjectorTables& tables) {
  auto at = static_cast<unsigned long long>(end);
  // Without a limit there is no room left to tell, so the other wording takes the address alone.
  if (tables.FileSizeLimit == kNoLimit) return Format(unlimited, at);
  return Format(limited, at, static_cast<uint32_t>(tables.FileSizeLimit - end));
}

// The number of characters of a UTF-8 text (its bytes that start one).
size_t Characters(const std::string& text) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: an e with an acute accent
  // is C3 A9, where C3 counts and A9 does not, so it gives 1.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

PlacementPicture MakePlacementPicture(const Placement& placement, const InjectorTables& tables) {
  PlacementPicture picture;
  picture.Failed = placement.Failure != PlacementFailure::None;
  // Once segments were appended, FileEnd lies behind them. The image box must stop where they
  // begin, or it would cover the same addresses as their boxes in the row they share.
  uint64_t image_end = placement.ReachedEnd ? placement.EndBeforeAppend : placement.FileEnd;
  // An upper bound: the image, the fixed and appended segments, and for each range its own box,
  // its unused rest and its segments. Fewer boxes come out when a range is incomplete or the image
  // end was not reached.
  size_t count = 1 + placement.Fixed.size() + placement.Appended.size();
  for (const RangeFill& fill : placement.Ranges) count += 2 + fill.Segments.size();
  picture.Boxes.reserve(count);

  MapBox image;
  image.Kind = MapKind::Image;
  image.End = image_end;
  image.Label = msg::kMapRowImage;
  image.Title = Format(msg::kMapImage, static_cast<unsigned long long>(image_end));
  // The image has to be box 0: it is painted first, under the appended segments of its row, and
  // the search for the failed box below leaves index 0 out.
  picture.Boxes.push_back(std::move(image));
  for (uint32_t index : placement.Fixed) {
    picture.Boxes.push_back(SegmentBox(MapKind::Fixed, tables, index));
  }
  for (const RangeFill& fill : placement.Ranges) {
    MapBox range;
    range.Kind = MapKind::Range;
    range.Start = fill.Free.Start;
    // A range whose end lies before its start becomes an empty box, so the size worked out below
    // can't wrap round.
    range.End = std::max(fill.Free.Start, fill.Free.End);
    range.Index = fill.Range;
    range.Title = Format(msg::kMapDispose, fill.Range, fill.Free.Start, fill.Free.End,
                         fill.Free.End - fill.Free.Start);
    if (fill.Free.Bank < tables.Banks.size()) {
      range.Title += Format(msg::kMapBankOf, tables.Banks[fill.Free.Bank].Name.c_str());
    }
    uint64_t size = range.End - range.Start;
    uint64_t used = 0;
    for (uint32_t index : fill.Segments) used += tables.Segments[index].Size;
    // The cap keeps the percentage from passing 100. With 999 of 1000 bytes used, 99900 / 1000
    // gives 99.
    used = std::min(used, size);
    // Rounded down, so that a range reads full only when it is.
    auto percent = static_cast<unsigned>(size == 0 ? 0 : used * 100 / size);
    range.Label = Format(msg::kMapDisposeFill, fill.Range, percent, static_cast<uint32_t>(used),
                         static_cast<uint32_t>(size));
    picture.Boxes.push_back(std::move(range));
    // The segments come after their range, so they are painted over it and BoxAt, which looks from
    // the last box back, finds them first.
    for (uint32_t index : fill.Segments) {
      picture.Boxes.push_back(SegmentBox(MapKind::Floating, tables, index));
    }
    // The first range that was not completed ends the loop: it gets no unused box, and the ranges
    // after it get no boxes.
    if (!fill.Complete) break;
    MapBox unused;
    unused.Kind = MapKind::Unused;
    unused.Start = fill.Unused.Start;
    unused.End = std::max(fill.Unused.Start, fill.Unused.End);
    unused.Index = fill.Range;
    unused.Title = Format(msg::kMapUnused, fill.Unused.Start, fill.Unused.End - fill.Unused.Start);
    picture.Boxes.push_back(std::move(unused));
  }
  if (placement.ReachedEnd) {
    picture.Notes.push_back(
        EndNote(msg::kMapFileEnd, msg::kMapFileEndNoLimit, placement.EndBeforeAppend, tables));
    for (uint32_t index : placement.Appended) {
      picture.Boxes.push_back(SegmentBox(MapKind::Appended, tables, index));
    }
  }
  if (picture.Failed) {
    picture.Notes.push_back(
        Format(msg::kMapFailed, static_cast<unsigned long long>(placement.FileEnd)));
  } else {
    picture.Notes.push_back(
        EndNote(msg::kMapRemaining, msg::kMapRemainingNoLimit, placement.FileEnd, tables));
  }

  picture.ImageEnd = image_end;
  picture.Limit = tables.FileSizeLimit;
  for (const Bank& bank : tables.Banks) {
    for (const BankWindow& window : bank.Windows) {
      picture.Banks.push_back(
          {window.Start, window.End, bank.Name,
           Format(msg::kMapBankWindow, bank.Name.c_str(), window.Start, window.End)});
    }
  }
  // Each clash becomes the addresses both segments cover: $100-$200 and $180-$280 give $180-$200.
  // Segments that merely touch have start equal to end and add nothing.
  for (const SegmentClash& clash : placement.FloatingOverFixed) {
    const Segment& a = tables.Segments[clash.First];
    const Segment& b = tables.Segments[clash.Second];
    uint64_t start = std::max(a.Dest, b.Dest);
    uint64_t end = std::min(uint64_t{a.Dest} + a.Size, uint64_t{b.Dest} + b.Size);
    if (start < end) picture.Overlaps.push_back({start, end});
  }
  // A failure without a valid segment number leaves FailedBox, FailedAt and FailedText as they
  // were made; the failure then shows in the notes only.
  if (picture.Failed && placement.FailedSegment < tables.Segments.size()) {
    const Segment& segment = tables.Segments[placement.FailedSegment];
    // Placed when it failed (its box is the last of its kind), or failed before it could be
    // put at the image end, where it would have had to go.
    for (size_t i = picture.Boxes.size(); i-- > 1;) {
      const MapBox& box = picture.Boxes[i];
      // Range and unused boxes carry a range's number in Index, not a segment's, so the same
      // number there would be a false match.
      if (box.Kind != MapKind::Unused && box.Kind != MapKind::Range &&
          box.Index == placement.FailedSegment) {
        picture.FailedBox = static_cast<int>(i);
        break;
      }
    }
    uint64_t start =
        picture.FailedBox >= 0 ? picture.Boxes[picture.FailedBox].Start : placement.FileEnd;
    // When no box was found, the span starts at the file's end, the address the segment would have
    // been appended at.
    picture.FailedAt = {start, start + segment.Size};
    std::string name = Format(msg::kMapSegmentName, placement.FailedSegment,
                              segment.Name.empty() ? msg::kMapUnnamed : segment.Name.c_str());
    auto from = static_cast<unsigned long long>(picture.FailedAt.Start);
    auto to = static_cast<unsigned long long>(picture.FailedAt.End);
    // Past the limit the text also says by how much: a span of $F00-$1100 under a limit of $1000
    // is over by $100.
    if (tables.FileSizeLimit != kNoLimit && picture.FailedAt.End > tables.FileSizeLimit) {
      picture.FailedText =
          Format(msg::kMapFailedOver, name.c_str(), from, to,
                 static_cast<unsigned long long>(picture.FailedAt.End - tables.FileSizeLimit));
    } else {
      picture.FailedText = Format(msg::kMapFailedAt, name.c_str(), from, to);
    }
  }

  // The map has to reach whatever is drawn on it, including a failed segment without a box and a
  // limit far beyond the data. The end is at least 1, since MapAxis divides by it.
  uint64_t end = std::max(image_end, placement.FileEnd);
  for (const MapBox& box : picture.Boxes) end = std::max(end, box.End);
  end = std::max(end, picture.FailedAt.End);
  if (picture.Limit != kNoLimit) end = std::max<uint64_t>(end, picture.Limit);
  picture.End = std::max<uint64_t>(end, 1);
  return picture;
}

// Appended segments share the image's row because they continue it, and a range shares its row
// with what was put into it. LayOut and RowTop turn the row into a height on the map.
MapRow RowOf(MapKind kind) {
  switch (kind) {
    case MapKind::Image:
    case MapKind::Appended:
      return MapRow::Image;
    case MapKind::Fixed:
      return MapRow::Fixed;
    case MapKind::Range:
    case MapKind::Floating:
    case MapKind::Unused:
      return MapRow::Free;
  }
  return MapRow::Image;
}

const char* RowName(MapRow row) {
  switch (row) {
    case MapRow::Image:
      return msg::kMapRowImage;
    case MapRow::Fixed:
      return msg::kMapRowFixed;
    case MapRow::Free:
      return msg::kMapRowFree;
  }
  return "";
}

// These are fixed words, not texts from msg as in RowName, so they stay the same when the messages
// are reworded.
const char* KindName(MapKind kind) {
  switch (kind) {
    case MapKind::Image:
      return "image";
    case MapKind::Fixed:
      return "fixed";
    case MapKind::Range:
      return "range";
    case MapKind::Floating:
      return "floating";
    case MapKind::Unused:
      return "unused";
    case MapKind::Appended:
      return "appended";
  }
  return "";
}

namespace {

constexpr uint32_t kText = 0x000000;
constexpr uint32_t kAxisColour = 0x404040;
constexpr uint32_t kLeaderColour = 0x808080;
constexpr uint32_t kLimitColour = 0xC00000;
constexpr uint32_t kFileEndColour = 0x303030;
constexpr uint32_t kFailedColour = 0xE00000;
constexpr uint32_t kClashColour = 0xC0392B;
constexpr uint32_t kBreakColour = 0x404040;
constexpr uint32_t kBackground = 0xFFFFFF;  // of the SVG and both windows
constexpr uint32_t kBankColour = 0xD9CCEE;
constexpr uint32_t kBankLine = 0x6A4FA0;
constexpr int kBaseline = 4;         // from a line's middle to its text's baseline
constexpr int kLabelGap = 6;         // between two labels of a row
constexpr int kMaxTickSpacing = 80;  // minor ticks never further apart, in pixels
constexpr int kMinTickSpacing = 3;

// An estimate from a fixed width for each character; no font is measured. Every decision on
// whether a label has room rests on it, so kMapCharWidth has to suit the font the map is shown in.
int TextWidth(const std::string& text) {
  return static_cast<int>(Characters(text)) * kMapCharWidth;
}

// The legend's entries: the kinds of boxes, then the marks the picture holds. The break's
// entry is counted in the height always, since whether the axis breaks depends on the width.
struct LegendEntry {
  // Role picks the form of the sample in DrawMap. Kind matters only for entries with the role
  // Legend, whose samples take the fill and line colour of that kind.
  MapRole Role;
  MapKind Kind;
  const char* Text;
};

std::vector<LegendEntry> LegendOf(const PlacementPicture& picture, bool broken) {
  std::vector<LegendEntry> entries = {
      {MapRole::Legend, MapKind::Image, msg::kMapLegendImage},
      {MapRole::Legend, MapKind::Fixed, msg::kMapLegendFixed},
      {MapRole::Legend, MapKind::Range, msg::kMapLegendRange},
      {MapRole::Legend, MapKind::Floating, msg::kMapLegendFloating},
      {MapRole::Legend, MapKind::Unused, msg::kMapLegendUnused},
      {MapRole::Legend, MapKind::Appended, msg::kMapLegendAppended},
      {MapRole::FileEnd, MapKind::Image, msg::kMapLegendFileEnd},
  };
  if (picture.Limit != kNoLimit)
    entries.push_back({MapRole::Limit, MapKind::Image, msg::kMapLegendLimit});
  if (!picture.Overlaps.empty())
    entries.push_back({MapRole::Clash, MapKind::Image, msg::kMapLegendClash});
  // Either sign is enough: a failed segment of size 0 has an empty span but may have a box, and
  // one that was never placed has a span but no box.
  if (picture.FailedAt.End > picture.FailedAt.Start || picture.FailedBox >= 0) {
    entries.push_back({MapRole::Failed, MapKind::Image, msg::kMapLegendFailed});
  }
  if (!picture.Banks.empty())
    entries.push_back({MapRole::Bank, MapKind::Image, msg::kMapLegendBank});
  if (broken) entries.push_back({MapRole::Break, MapKind::Image, msg::kMapLegendBreak});
  return entries;
}

// Rounded up to whole rows: in three columns, 8 entries would take (8 + 2) / 3 = 3 rows. The
// result doesn't depend on the width, so the height is known before the axis is made.
int LegendRows(const PlacementPicture& picture) {
  size_t count = LegendOf(picture, true).size();
  return static_cast<int>((count + kMapLegendColumns - 1) / kMapLegendColumns);
}

// The parts below the bars are stacked, each from the one above: axis, label lanes, legend, notes.
// A change in one height moves everything under it.
int LanesTop(const PlacementPicture& picture) {
  return AxisTop(picture) + kMapAxisHeight;
}

int LegendTop(const PlacementPicture& picture) {
  return LanesTop(picture) + kMapLanes * kMapLaneHeight + 6;
}

// Where the boxes go by an axis.
std::vector<MapRect> LayOut(const PlacementPicture& picture, const MapAxis& axis, int width) {
  std::vector<MapRect> rects;
  rects.reserve(picture.Boxes.size());
  int right = BarRight(width);
  for (const MapBox& box : picture.Boxes) {
    MapRect rect;
    rect.X = axis.X(box.Start);
    // The width is the distance between two rounded positions, not a rounded width, so boxes that
    // meet at an address also meet on the map without a gap or an overlap.
    rect.Width = axis.X(box.End) - rect.X;
    // Unused space may shrink to nothing, but a box of any other kind keeps a minimum width, even
    // if it then covers some of its neighbour.
    if (box.Kind != MapKind::Unused && rect.Width < kMapMinBoxWidth) {
      rect.Width = kMapMinBoxWidth;
      // A thin box at the very end still shows inside the bar.
      if (rect.X + rect.Width > right) rect.X = right - rect.Width;
    }
    rect.Y = RowTop(RowOf(box.Kind));
    rect.Height = kMapRowHeight;
    // What was put into a range sits inside its outline.
    if (box.Kind == MapKind::Floating || box.Kind == MapKind::Unused) {
      rect.Y += 4;
      rect.Height -= 8;
    }
    rects.push_back(rect);
  }
  return rects;
}

// y is the baseline the text stands on, not its top, and the colour of the text travels in Stroke.
MapShape Text(MapRole role, int x, int y, std::string text, MapAnchor anchor = MapAnchor::Start,
              uint32_t colour = kText) {
  MapShape shape;
  shape.Kind = MapShapeKind::Text;
  shape.Role = role;
  shape.X = x;
  shape.Y = y;
  shape.Stroke = colour;
  shape.Anchor = anchor;
  shape.Text = std::move(text);
  return shape;
}

MapShape Line(MapRole role, int x, int y, int x2, int y2, uint32_t colour, bool dashed = false) {
  MapShape shape;
  shape.Kind = MapShapeKind::Line;
  shape.Role = role;
  shape.X = x;
  shape.Y = y;
  shape.X2 = x2;
  shape.Y2 = y2;
  shape.Stroke = colour;
  shape.Dashed = dashed;
  return shape;
}

// kMapNoColour as fill or stroke leaves that part out: the failure's mark has no fill, and the
// backing of an address has no outline.
MapShape Rect(MapRole role, int x, int y, int width, int height, uint32_t fill, uint32_t stroke,
              bool dashed = false) {
  MapShape shape;
  shape.Kind = MapShapeKind::Rect;
  shape.Role = role;
  shape.X = x;
  shape.Y = y;
  shape.Width = width;
  shape.Height = height;
  shape.Fill = fill;
  shape.Stroke = stroke;
  shape.Dashed = dashed;
  return shape;
}

// Pixels taken along a row of text: labels placed there may not overlap.
class Row {
 public:
  // Texts closer than kLabelGap count as overlapping: with 0 to 40 taken, a text from 45 is
  // refused and one from 46 fits. Take doesn't check, so callers ask here first unless a label
  // must be placed.
  bool Free(int from, int to) const {
    for (const auto& [a, b] : taken_) {
      if (from < b + kLabelGap && a < to + kLabelGap) return false;
    }
    return true;
  }
  void Take(int from, int to) { taken_.emplace_back(from, to); }

 private:
  std::vector<std::pair<int, int>> taken_;
};

// The span of a text anchored at x.
std::pair<int, int> Extent(int x, const std::string& text, MapAnchor anchor) {
  // The middle case splits an odd width without losing a pixel: a width of 7 at x 10 spans 7 to
  // 14.
  int w = TextWidth(text);
  switch (anchor) {
    case MapAnchor::Start:
      return {x, x + w};
    case MapAnchor::Middle:
      return {x - w / 2, x + w - w / 2};
    case MapAnchor::End:
      return {x - w, x};
  }
  return {x, x + w};
}

// The lines over the bars' top (the image end, "MaxSize", the failure's mark) with their
// labels in the rows over the bars, each in the first row where it has room.
void AddLines(const PlacementPicture& picture, const MapAxis& axis, int width,
              const std::vector<MapRect>& rects, std::vector<MapShape>& shapes) {
  int top = RowTop(MapRow::Image) - 2;
  int bottom = AxisTop(picture);
  std::vector<Row> rows(kMapLineLabelRows);
  // Puts the label to the right of its line, or to the left when it would run past the margin, in
  // the first row with room. With no room in any row the label is dropped and the line stands
  // alone. Earlier calls take the room, so the order of the calls below is the order of
  // importance.
  auto label = [&](int x, const std::string& text, uint32_t colour) {
    MapAnchor anchor = MapAnchor::Start;
    int at = x + 2;
    if (at + TextWidth(text) > width - kMapMargin) {
      anchor = MapAnchor::End;
      at = x - 2;
    }
    auto [from, to] = Extent(at, text, anchor);
    for (int r = 0; r < kMapLineLabelRows; ++r) {
      if (!rows[r].Free(from, to)) continue;
      rows[r].Take(from, to);
      int baseline = kMapMargin + r * kMapLineLabelHeight + kMapLineLabelHeight - 3;
      shapes.push_back(Text(MapRole::LineLabel, at, baseline, text, anchor, colour));
      return;
    }
  };
  // The failure first: what went wrong matters most.
  if (!picture.FailedText.empty()) {
    int x = axis.X(picture.FailedAt.Start);
    // The mark keeps a minimum width like the boxes, so the failure of a tiny or empty segment can
    // still be seen.
    int x2 = std::max(axis.X(picture.FailedAt.End), x + kMapMinBoxWidth);
    int y = RowTop(MapRow::Image);
    // The mark goes round the failed box in its own row. A segment that never got a box is marked
    // in the image's row, where it would have been appended.
    if (picture.FailedBox >= 0) y = rects[static_cast<size_t>(picture.FailedBox)].Y;
    MapShape mark = Rect(MapRole::Failed, x - 1, y - 2, x2 - x + 2, kMapRowHeight + 4, kMapNoColour,
                         kFailedColour, true);
    shapes.push_back(mark);
    label(x, picture.FailedText, kFailedColour);
  }
  // This line stands at the end of the image before anything was appended, the same address the
  // image's box ends at.
  int end_x = axis.X(picture.ImageEnd);
  shapes.push_back(Line(MapRole::FileEnd, end_x, top, end_x, bottom, kFileEndColour, true));
  label(end_x, Format(msg::kMapLineFileEnd, static_cast<unsigned long long>(picture.ImageEnd)),
        kFileEndColour);
  if (picture.Limit != kNoLimit) {
    int x = axis.X(picture.Limit);
    shapes.push_back(Line(MapRole::Limit, x, top, x, bottom, kLimitColour));
    label(x, Format(msg::kMapLineLimit, static_cast<unsigned long long>(picture.Limit)),
          kLimitColour);
  }
}

// A break's stroke from its foot (x, y) up to its head (x2, y2), left out where it would
// cross one of the texts; each piece carries the hover text.
void AddStroke(std::vector<MapShape>& shapes, const std::vector<MapRect>& texts, int x, int y,
               int x2, int y2, const std::string& hover) {
  // The stroke's x at a given height. A stroke without height would divide by zero, so it gives
  // the foot's x.
  auto x_at = [&](double at) {
    return y == y2 ? x : x + (x2 - x) * (at - y) / static_cast<double>(y2 - y);
  };
  std::vector<std::pair<int, int>> gaps;  // y from, y to (top first)
  for (const MapRect& text : texts) {
    int from = std::max(text.Y, std::min(y, y2));
    int to = std::min(text.Y + text.Height, std::max(y, y2));
    if (from >= to) continue;
    // The stroke is straight, so its x at the two ends of the shared heights bounds every point
    // between. If both ends lie on the same side of the text, the stroke misses it and needs no
    // gap.
    double a = x_at(from);
    double b = x_at(to);
    if (std::max(a, b) < text.X || std::min(a, b) > text.X + text.Width) continue;
    gaps.emplace_back(from, to);
  }
  std::sort(gaps.begin(), gaps.end());
  // From the foot upwards, a piece up to each gap's bottom.
  int foot = y;
  auto piece = [&](int from, int to) {
    if (from <= to) return;
    MapShape line = Line(MapRole::Break, static_cast<int>(std::lround(x_at(from))), from,
                         static_cast<int>(std::lround(x_at(to))), to, kBreakColour);
    line.Text = hover;
    shapes.push_back(std::move(line));
  };
  // Walks the gaps from the lowest up: a stroke from y 100 to 20 with a text at 50 to 60 gives the
  // pieces 100-60 and 50-20. Taking the smaller foot lets gaps that overlap act as one.
  for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
    if (it->second < foot) piece(foot, it->second);
    foot = std::min(foot, it->first);
  }
  piece(foot, y2);
}

// The axis line, its ticks at round addresses and the breaks' marks.
void AddAxis(const PlacementPicture& picture, const MapAxis& axis, int width,
             std::vector<MapShape>& shapes) {
  int y = AxisTop(picture);
  int span = BarRight(width) - BarLeft();
  double per_byte = axis.PixelsPerByte();
  std::vector<MapRect> captions;  // where the ranges' fill is written, drawn before the axis
  // The captions are read back from the shapes, so DrawMap must have appended the boxes' labels
  // before this runs; otherwise the strokes would run through the captions.
  for (const MapShape& shape : shapes) {
    if (shape.Role != MapRole::Caption) continue;
    auto [from, to] = Extent(shape.X, shape.Text, shape.Anchor);
    // Shape.Y is the baseline, so the text's box starts a font size above it, with about a pixel
    // to spare on each side.
    captions.push_back({from - 1, shape.Y - kMapFontSize + 1, to - from + 2, kMapFontSize + 2});
  }
  // The ticks' addresses in the first row; the addresses at a break in either.
  Row rows[2];
  // Tries the first rows in turn and takes the first with room inside the map. With must set, the
  // checks are skipped and the label goes into the first row at once. The answer tells the caller
  // whether the address was written.
  auto add_label = [&](int x, uint64_t address, MapAnchor anchor, bool must, int tries = 1) {
    std::string text = HexAddress(address);
    auto [from, to] = Extent(x, text, anchor);
    for (int r = 0; r < tries; ++r) {
      if (!must && (!rows[r].Free(from, to) || from < 0 || to > width)) continue;
      rows[r].Take(from, to);
      int baseline = y + 17 + 12 * r;
      // A leader that runs down through the address stops at its backing.
      shapes.push_back(Rect(MapRole::TickBacking, from - 1, baseline - kMapFontSize + 1,
                            to - from + 2, kMapFontSize + 1, kBackground, kMapNoColour));
      shapes.push_back(Text(MapRole::TickLabel, x, baseline, text, anchor));
      return true;
    }
    return false;
  };
  // The addresses at both ends are placed before the others and without a check, so the ticks' and
  // breaks' addresses give way to them.
  add_label(BarLeft(), 0, MapAnchor::Start, true);
  add_label(BarRight(width), picture.End, MapAnchor::End, true);
  for (const MapStretch& stretch : axis.Stretches()) {
    int left = static_cast<int>(std::lround(stretch.Left));
    int right = static_cast<int>(std::lround(stretch.Right));
    // A broken stretch gets no axis line; the gap between its strokes is what shows the cut.
    if (!stretch.Broken) {
      shapes.push_back(Line(MapRole::Axis, left, y, right, y, kAxisColour));
      continue;
    }
    // Two slanted strokes across the rows and the axis, gapped where they would cross a
    // range's fill, and the addresses either side; the strokes' hover text says the stretch
    // left out, whether its addresses find room beside it or not.
    int top = RowTop(MapRow::Image) - 2;
    std::string left_out = HexAddress(stretch.Start) + "-" + HexAddress(stretch.End);
    AddStroke(shapes, captions, left + 4, y + 4, left + 8, top, left_out);
    AddStroke(shapes, captions, right - 8, y + 4, right - 4, top, left_out);
    // A break at the start or end of the map needs no address there, as the labels of the bar's
    // ends already give it.
    if (stretch.Start > 0) add_label(left - 1, stretch.Start, MapAnchor::End, false, 2);
    if (stretch.End < picture.End) add_label(right + 1, stretch.End, MapAnchor::Start, false, 2);
  }
  if (per_byte <= 0) return;
  // Minor ticks at a power of two close enough to read an address to a twentieth of the bar;
  // every so many of them labelled, as far apart as their addresses need.
  double most = std::min<double>(span / 20.0, kMaxTickSpacing);
  // Doubles the step while the ticks stay close enough: on a bar of 800 pixels they may be 40
  // apart, so at half a pixel per byte the step ends at 64 bytes, 32 pixels apart.
  uint64_t step = 1;
  while (step < (uint64_t{1} << 62) && static_cast<double>(step * 2) * per_byte <= most) step *= 2;
  // On a narrow bar the step may come out too tight: 100 pixels allow a spacing of 5, and ticks
  // 2.6 pixels apart can't be doubled within that. They are doubled here all the same, to 5.2.
  while (static_cast<double>(step) * per_byte < kMinTickSpacing && step < (uint64_t{1} << 62)) {
    step *= 2;
  }
  // Doubling from step keeps major a multiple of it, so every address that gets a label has a
  // tick.
  uint64_t major = step;
  int label_width = TextWidth(HexAddress(picture.End)) + 2 * kLabelGap;
  while (static_cast<double>(major) * per_byte < label_width && major < (uint64_t{1} << 62)) {
    major *= 2;
  }
  for (const MapStretch& stretch : axis.Stretches()) {
    if (stretch.Broken) continue;
    // Rounds up to the first multiple of step in the stretch: a start of 100 with a step of 64
    // gives 163 / 64 * 64 = 128.
    uint64_t first = (stretch.Start + step - 1) / step * step;
    for (uint64_t at = first; at <= stretch.End && at >= first; at += step) {
      int x = axis.X(at);
      // The label is tried at multiples of major only. One that finds no room leaves a short tick,
      // so long ticks are just those with an address.
      bool labelled = at % major == 0 && add_label(x, at, MapAnchor::Middle, false);
      shapes.push_back(Line(MapRole::Tick, x, y, x, y + (labelled ? 6 : 3), kAxisColour));
      // Leaves before the addition could pass the stretch's end, or wrap round near the top of 64
      // bits.
      if (stretch.End - at < step) break;
    }
  }
}

}  // namespace

int MapWidth(const PlacementPicture& picture, int at_least) {
  int width = std::clamp(at_least, kMapNarrowest, kMapWidest);
  // Wider for the boxes that would not show, but no wider than the boxes need room for side by
  // side: a segment of two bytes among a thousand never makes a picture of miles.
  uint64_t most =
      uint64_t{picture.Boxes.size()} * kMapPixelsPerBox + 2 * kMapMargin + kMapRowNameWidth;
  // The upper bound is never below the starting width, so a picture with few boxes keeps the width
  // that was asked for.
  int widest =
      static_cast<int>(std::clamp<uint64_t>(most, static_cast<uint64_t>(width), kMapWidest));
  // A wider bar needs fewer breaks: a few rounds settle it.
  for (int round = 0; round < 8 && width < widest; ++round) {
    MapAxis axis(picture, width);
    if (axis.ShowsEveryBox()) break;
    // Adds what lies outside the bar to the span the axis needs, and one pixel against rounding.
    // The span was worked out with this round's breaks; a wider bar may break elsewhere, so the
    // next round measures again.
    double want = axis.NeededSpan() + (width - (BarRight(width) - BarLeft())) + 1;
    // Compared as a double first, because a huge want would not fit in an int. Otherwise each
    // round widens by at least one pixel, so the loop can't stand still.
    width = want >= widest ? widest : std::max(width + 1, static_cast<int>(std::ceil(want)));
  }
  return width;
}

// Doesn't depend on the width. DrawMap places the legend and the notes from the same LegendTop and
// LegendRows, so the last note ends one margin above the bottom.
int MapHeight(const PlacementPicture& picture) {
  return LegendTop(picture) + LegendRows(picture) * kMapLegendHeight +
         static_cast<int>(picture.Notes.size()) * kMapNoteHeight + kMapMargin;
}

int RowTop(MapRow row) {
  int top = kMapMargin + kMapLineLabelRows * kMapLineLabelHeight;
  switch (row) {
    case MapRow::Image:
      return top;
    case MapRow::Fixed:
      return top + kMapRowHeight + kMapRowGap;
    case MapRow::Free:
      // The free row lies lower by kMapCaptionHeight, which leaves a strip above it for the
      // ranges' fill.
      return top + 2 * (kMapRowHeight + kMapRowGap) + kMapCaptionHeight;
  }
  return top;
}

int AxisTop() {
  return RowTop(MapRow::Free) + kMapRowHeight + 4;
}

// With banks the axis moves down by the band and 2 pixels more. BandTop starts a pixel higher than
// the plain axis would, so 3 pixels remain between the band and the axis.
int AxisTop(const PlacementPicture& picture) {
  return AxisTop() + (picture.Banks.empty() ? 0 : kMapBandHeight + 2);
}

int BandTop() {
  return RowTop(MapRow::Free) + kMapRowHeight + 3;
}

// Chooses which parts of the address line are drawn to scale and which shrink to a break of fixed
// width. The starts and ends of everything drawn cut the line into intervals; neighbouring
// intervals that only the image covers form runs. The longest runs are broken first, until the
// smallest box is wide enough or another break no longer helps. The result is a list of stretches
// that covers 0 to the end without gaps, which X and the drawing rely on.
MapAxis::MapAxis(const PlacementPicture& picture, int width) {
  uint64_t end = std::max<uint64_t>(picture.End, 1);
  double span = BarRight(width) - BarLeft();
  std::vector<uint64_t> edges;
  edges.reserve(2 * picture.Boxes.size() + 2 * picture.Overlaps.size() + 6);
  // The addresses a line is drawn at: no break reaches across them.
  std::vector<uint64_t> lines = {0, end, std::min(picture.ImageEnd, end)};
  if (picture.Limit != kNoLimit) lines.push_back(std::min<uint64_t>(picture.Limit, end));
  edges.insert(edges.end(), lines.begin(), lines.end());
  auto add = [&](uint64_t start, uint64_t stop) {
    // Clamped so that no edge lies past the end; duplicates are removed after sorting.
    edges.push_back(std::min(start, end));
    edges.push_back(std::min(stop, end));
  };
  for (const MapBox& box : picture.Boxes) add(box.Start, box.End);
  for (const MapSpan& span_of : picture.Overlaps) add(span_of.Start, span_of.End);
  add(picture.FailedAt.Start, picture.FailedAt.End);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Gives the right place only for an address that is itself an edge. The lines and the spans
  // passed to cover were all added above, clamped the same way.
  auto index = [&](uint64_t address) {
    return static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), address) -
                               edges.begin());
  };

  // Which stretches between edges a segment or range covers, and the smallest box.
  size_t intervals = edges.size() - 1;
  // Holds changes, not counts: +1 where a span starts and -1 where it stops. Summed from the left
  // they give the spans open over each interval: 10-30 and 20-40 give 1, 2, 1 over 10-20, 20-30
  // and 30-40, then 0.
  std::vector<int> opened(edges.size(), 0);
  uint64_t smallest = 0;
  auto cover = [&](uint64_t start, uint64_t stop) {
    start = std::min(start, end);
    stop = std::min(stop, end);
    // An empty span covers no interval, and letting it through would make the smallest size 0. Its
    // address stays an edge.
    if (start >= stop) return;
    ++opened[index(start)];
    --opened[index(stop)];
    smallest = smallest == 0 ? stop - start : std::min(smallest, stop - start);
  };
  for (const MapBox& box : picture.Boxes) {
    // The image is left out because it would cover every interval up to its end, and no gap
    // between the segments could be broken.
    if (box.Kind != MapKind::Image) cover(box.Start, box.End);
  }
  for (const MapSpan& span_of : picture.Overlaps) cover(span_of.Start, span_of.End);
  cover(picture.FailedAt.Start, picture.FailedAt.End);
  // The scale at which the smallest span is kMapMinVisible pixels wide. With nothing to show it is
  // 0, which any scale meets, so no break is made.
  needed_ = smallest == 0 ? 0 : kMapMinVisible / static_cast<double>(smallest);

  std::vector<bool> is_line(edges.size(), false);
  for (uint64_t line : lines) is_line[index(line)] = true;
  // Runs of stretches nothing but the image covers, between lines.
  struct Run {
    size_t First;  // the first interval
    size_t Last;   // the last interval
    uint64_t Bytes;
  };
  std::vector<Run> runs;
  int open = 0;
  for (size_t i = 0; i < intervals; ++i) {
    open += opened[i];
    if (open != 0) continue;
    uint64_t bytes = edges[i + 1] - edges[i];
    // A run goes on only over an edge without a line, so empty space on both sides of the image
    // end or the limit becomes two runs and the line keeps its place between them.
    if (!runs.empty() && runs.back().Last + 1 == i && !is_line[i]) {
      runs.back().Last = i;
      runs.back().Bytes += bytes;
    } else {
      runs.push_back({i, i, bytes});
    }
  }
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Each break costs the same pixels whatever it hides, so the longest run gains most. Runs of
  // equal length stay in address order, which keeps the choice the same each time.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return runs[a].Bytes > runs[b].Bytes; });
  uint64_t linear = end;
  double per_byte = span / static_cast<double>(end);
  int breaks = 0;
  std::vector<int> broken_run(intervals, -1);
  for (size_t r : order) {
    if (per_byte >= needed_) break;
    // Breaks may take up at most half the bar. A run that holds all the bytes still to scale can't
    // go either, since the division below would have nothing left to divide by.
    if ((breaks + 1) * kMapBreakWidth > span / 2 || runs[r].Bytes >= linear) break;
    // The scale if this run went too. With breaks of 20 pixels, a bar of 800 over 1000 bytes has
    // 0.8 pixels per byte; without a run of 900 bytes it has 780 / 100 = 7.8.
    double next =
        (span - (breaks + 1) * kMapBreakWidth) / static_cast<double>(linear - runs[r].Bytes);
    if (next <= per_byte) break;  // the rest are shorter still
    per_byte = next;
    linear -= runs[r].Bytes;
    ++breaks;
    for (size_t i = runs[r].First; i <= runs[r].Last; ++i) broken_run[i] = static_cast<int>(r);
  }
  per_byte_ = per_byte;
  linear_bytes_ = linear;

  // Kept as a double over all the stretches, so rounding doesn't add up from one to the next;
  // whole pixels are made only when something is drawn.
  double x = BarLeft();
  for (size_t i = 0; i < intervals;) {
    MapStretch stretch;
    stretch.Start = edges[i];
    stretch.Left = x;
    // Neighbouring intervals with the same mark join into one stretch: -1 for those to scale, the
    // run's number for a broken one. Two broken runs with a line between them have different
    // numbers and stay two breaks.
    stretch.Broken = broken_run[i] >= 0;
    size_t j = i;
    while (j + 1 < intervals && broken_run[j + 1] == broken_run[i]) ++j;
    stretch.End = edges[j + 1];
    x += stretch.Broken ? kMapBreakWidth
                        : per_byte * static_cast<double>(stretch.End - stretch.Start);
    stretch.Right = x;
    stretches_.push_back(stretch);
    i = j + 1;
  }
  if (stretches_.empty()) stretches_.push_back({0, end, x, x + span, false});
}

// The bar width at which the smallest box would show with the breaks chosen now: 400 bytes to
// scale at 1.5 pixels each and two breaks of 20 pixels need 640. MapWidth widens the map towards
// it.
double MapAxis::NeededSpan() const {
  int breaks = static_cast<int>(std::count_if(stretches_.begin(), stretches_.end(),
                                              [](const MapStretch& s) { return s.Broken; }));
  return needed_ * static_cast<double>(linear_bytes_) + breaks * kMapBreakWidth;
}

// Addresses past the end of the map land on its right end.
int MapAxis::X(uint64_t address) const {
  address = std::min(address, stretches_.back().End);
  auto after = std::upper_bound(stretches_.begin(), stretches_.end(), address,
                                [](uint64_t a, const MapStretch& s) { return a < s.Start; });
  // The search finds the first stretch that starts after the address, so the one before it holds
  // the address. An address on a border belongs to the later stretch.
  const MapStretch& at = *(after == stretches_.begin() ? after : after - 1);
  double offset = static_cast<double>(address - at.Start);
  // Inside a break the bytes are spread evenly over the break's width, so positions still rise
  // with the addresses although the scale doesn't hold there.
  double x = at.Broken
                 ? at.Left + offset / static_cast<double>(at.End - at.Start) * (at.Right - at.Left)
                 : at.Left + offset * per_byte_;
  return static_cast<int>(std::lround(x));
}

int BarLeft() {
  return kMapMargin + kMapRowNameWidth;
}

int BarRight(int width) {
  // At least one pixel right of BarLeft, so the span that MapAxis divides up is never zero or
  // negative, however small the width.
  return std::max(width - kMapMargin, BarLeft() + 1);
}

// Makes an axis of its own. The result equals the Rects of a drawing only when width is the one
// DrawMap settled on, which may be more than was asked for.
std::vector<MapRect> LayOutMap(const PlacementPicture& picture, int width) {
  return LayOut(picture, MapAxis(picture, width), width);
}

// at_least is a wish: MapWidth may widen the map or hold it to its bounds. Shapes are painted in
// the order they are appended, so the order of the steps below decides what covers what.
MapDrawing DrawMap(const PlacementPicture& picture, int at_least) {
  MapDrawing drawing;
  int width = MapWidth(picture, at_least);
  drawing.Width = width;
  drawing.Height = MapHeight(picture);
  MapAxis axis(picture, width);
  drawing.Rects = LayOut(picture, axis, width);
  drawing.Stretches = axis.Stretches();
  drawing.PixelsPerByte = axis.PixelsPerByte();
  const std::vector<MapRect>& rects = drawing.Rects;
  std::vector<MapShape>& shapes = drawing.Shapes;
  shapes.reserve(picture.Boxes.size() * 3 + 64);

  for (int row = 0; row < kMapRows; ++row) {
    shapes.push_back(Text(MapRole::RowName, kMapMargin,
                          RowTop(static_cast<MapRow>(row)) + kMapRowHeight / 2 + kBaseline,
                          RowName(static_cast<MapRow>(row))));
  }

  // Where each box's label goes: inside when it fits; a range's fill over the free row when
  // the next range leaves room; else under the axis at the end of a leader, in the deepest row
  // whose leader crosses no other label (so labels of boxes side by side step up); else only
  // on hover.
  size_t count = picture.Boxes.size();
  std::vector<std::vector<MapShape>> labels(count);
  std::vector<size_t> waiting;
  int caption_end = std::numeric_limits<int>::min();
  int caption_y = RowTop(MapRow::Free) - 3;
  std::vector<size_t> ranges;
  for (size_t i = 0; i < count; ++i) {
    if (picture.Boxes[i].Kind == MapKind::Range) ranges.push_back(i);
  }
  for (size_t r = 0; r < ranges.size(); ++r) {
    size_t i = ranges[r];
    const MapRect& rect = rects[i];
    // The last range has no neighbour and may write up to the margin; the added kLabelGap cancels
    // the one in the test below.
    int stop = r + 1 < ranges.size() ? rects[ranges[r + 1]].X : width - kMapMargin + kLabelGap;
    const std::string& text = picture.Boxes[i].Label;
    if (rect.X > caption_end && rect.X + TextWidth(text) + kLabelGap <= stop) {
      labels[i].push_back(Text(MapRole::Caption, rect.X, caption_y, text));
      caption_end = rect.X + TextWidth(text);
    } else {
      waiting.push_back(i);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const MapBox& box = picture.Boxes[i];
    // The image's name already stands at its row, and the ranges were dealt with above.
    if (box.Kind == MapKind::Image || box.Kind == MapKind::Range || box.Label.empty()) continue;
    const MapRect& rect = rects[i];
    if (LabelFits(rect, box.Label)) {
      labels[i].push_back(
          Text(MapRole::BoxLabel, rect.X + 2, rect.Y + rect.Height / 2 + kBaseline, box.Label));
    } else {
      waiting.push_back(i);
    }
  }
  auto centre = [&](size_t i) { return rects[i].X + rects[i].Width / 2; };
  // From left to right, so remembering the end of the last text in each lane is enough to know
  // where there is room.
  std::stable_sort(waiting.begin(), waiting.end(),
                   [&](size_t a, size_t b) { return centre(a) < centre(b); });
  // Starts far to the left of the map, so every lane counts as empty for the first label.
  std::vector<int> lane_end(kMapLanes, std::numeric_limits<int>::min() / 2);
  for (size_t i : waiting) {
    const std::string& text = picture.Boxes[i].Label;
    int x = centre(i);
    // A text that would run past the right margin hangs to the left of its leader instead.
    MapAnchor anchor = x + TextWidth(text) > width - kMapMargin ? MapAnchor::End : MapAnchor::Start;
    auto [from, to] = Extent(x, text, anchor);
    if (from < kMapMargin) continue;
    int lane = -1;
    for (int k = 0; k < kMapLanes; ++k) {
      // A leader passes every lane above its own text, so a text in the way here rules out this
      // lane and all deeper ones. Of three narrow boxes side by side, the first may take the
      // deepest lane, the second the one above it, and so on.
      if (lane_end[k] + 2 >= x) break;  // its text lies where the leader would go down
      if (lane_end[k] + kLabelGap <= from) lane = k;
    }
    if (lane < 0) continue;
    lane_end[lane] = to;
    int baseline = LanesTop(picture) + lane * kMapLaneHeight + kMapLaneHeight - 3;
    const MapRect& rect = rects[i];
    labels[i].push_back(Line(MapRole::Leader, x, rect.Y + rect.Height, x,
                             baseline - kMapFontSize + 1, kLeaderColour));
    labels[i].push_back(Text(MapRole::LaneLabel, x, baseline, text, anchor));
  }

  // Each box is followed at once by its labels, which carry its index too, so a label can be
  // traced back to its box.
  for (size_t i = 0; i < count; ++i) {
    const MapBox& box = picture.Boxes[i];
    const MapRect& rect = rects[i];
    MapShape shape = Rect(MapRole::Box, rect.X, rect.Y, rect.Width, rect.Height,
                          FillColour(box.Kind), LineColour(box.Kind));
    shape.Box = static_cast<int>(i);
    shapes.push_back(std::move(shape));
    for (MapShape& label : labels[i]) {
      label.Box = static_cast<int>(i);
      shapes.push_back(std::move(label));
    }
  }
  // A strip along the top of the free row, since a clash is between a floating segment and a fixed
  // one; the floating box stays visible under it.
  for (const MapSpan& overlap : picture.Overlaps) {
    int x = axis.X(overlap.Start);
    int w = std::max(axis.X(overlap.End) - x, kMapMinBoxWidth);
    shapes.push_back(
        Rect(MapRole::Clash, x, RowTop(MapRow::Free), w, 5, kClashColour, kClashColour));
  }
  // The banks' windows, each with its bank's name where it fits.
  for (const MapBand& band : picture.Banks) {
    int x = axis.X(band.Start);
    int w = std::max(axis.X(band.End) - x, kMapMinBoxWidth);
    shapes.push_back(Rect(MapRole::Bank, x, BandTop(), w, kMapBandHeight, kBankColour, kBankLine));
    if (TextWidth(band.Label) + 4 <= w) {
      shapes.push_back(
          Text(MapRole::BankLabel, x + 2, BandTop() + kMapBandHeight / 2 + kBaseline, band.Label));
    }
  }
  // Both come after the boxes: the lines have to lie over the bars, and the backings of the axis's
  // addresses have to cover the leaders drawn so far.
  AddLines(picture, axis, width, rects, shapes);
  AddAxis(picture, axis, width, shapes);

  // The legend: a sample and a name for each entry, in columns.
  bool broken = std::any_of(drawing.Stretches.begin(), drawing.Stretches.end(),
                            [](const MapStretch& s) { return s.Broken; });
  // Lists the break only if there is one. The height was counted with it, so the last row of the
  // legend may stay empty but the notes don't move.
  std::vector<LegendEntry> entries = LegendOf(picture, broken);
  for (size_t e = 0; e < entries.size(); ++e) {
    const LegendEntry& entry = entries[e];
    // Filled row by row: in three columns, entry 4 would be in column 1 of row 1, both counted
    // from 0.
    int x = kMapMargin + static_cast<int>(e % kMapLegendColumns) * kMapLegendColumn;
    int y = LegendTop(picture) + static_cast<int>(e / kMapLegendColumns) * kMapLegendHeight;
    switch (entry.Role) {
      case MapRole::FileEnd:
        shapes.push_back(Line(MapRole::Legend, x + 6, y + 1, x + 6, y + 13, kFileEndColour, true));
        break;
      case MapRole::Limit:
        shapes.push_back(Line(MapRole::Legend, x + 6, y + 1, x + 6, y + 13, kLimitColour));
        break;
      case MapRole::Clash:
        shapes.push_back(Rect(MapRole::Legend, x, y + 2, 12, 5, kClashColour, kClashColour));
        break;
      case MapRole::Failed:
        shapes.push_back(
            Rect(MapRole::Legend, x, y + 1, 12, 12, kMapNoColour, kFailedColour, true));
        break;
      case MapRole::Bank:
        shapes.push_back(Rect(MapRole::Legend, x, y + 2, 12, 10, kBankColour, kBankLine));
        break;
      case MapRole::Break:
        shapes.push_back(Line(MapRole::Legend, x + 2, y + 13, x + 5, y + 1, kBreakColour));
        shapes.push_back(Line(MapRole::Legend, x + 7, y + 13, x + 10, y + 1, kBreakColour));
        break;
      default:
        shapes.push_back(Rect(MapRole::Legend, x, y + 2, 12, 10, FillColour(entry.Kind),
                              LineColour(entry.Kind)));
        break;
    }
    shapes.push_back(Text(MapRole::LegendLabel, x + 16, y + 11, entry.Text));
  }
  // Starts below the rows LegendRows counts, not below those filled, to agree with MapHeight.
  int note_y = LegendTop(picture) + LegendRows(picture) * kMapLegendHeight;
  for (const std::string& note : picture.Notes) {
    note_y += kMapNoteHeight;
    shapes.push_back(Text(MapRole::Note, kMapMargin, note_y - kBaseline, note));
  }
  return drawing;
}

// Looks from the last box back, so the one painted on top wins: a segment before its range, an
// appended one before the image. A box with no width can still be hit on one column of pixels.
// Gives -1 where there is no box.
int BoxAt(const MapDrawing& drawing, int x, int y) {
  for (size_t i = drawing.Rects.size(); i-- > 0;) {
    const MapRect& r = drawing.Rects[i];
    if (x >= r.X && x < r.X + std::max(r.Width, 1) && y >= r.Y && y < r.Y + r.Height) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string BreakAt(const MapDrawing& drawing, int x, int y) {
  constexpr double kReach = 3;  // pixels: a stroke is one pixel wide, a pointer less exact
  for (const MapShape& shape : drawing.Shapes) {
    // The legend's sample strokes have the role Legend and are passed over. Each piece of a gapped
    // stroke carries the text, so any of them answers.
    if (shape.Role != MapRole::Break || shape.Kind != MapShapeKind::Line || shape.Text.empty()) {
      continue;
    }
    double dx = shape.X2 - shape.X;
    double dy = shape.Y2 - shape.Y;
    double length = dx * dx + dy * dy;
    // How far along the stroke the nearest point lies, from 0 at the foot to 1 at the head; length
    // is the squared length. For a stroke from (10, 50) to (10, 10) and a pointer at (12, 30) this
    // is 800 / 1600 = 0.5, and the distance of 2 is within reach.
    double along = length == 0 ? 0 : ((x - shape.X) * dx + (y - shape.Y) * dy) / length;
    along = std::clamp(along, 0.0, 1.0);
    double ox = shape.X + along * dx - x;
    double oy = shape.Y + along * dy - y;
    if (ox * ox + oy * oy <= kReach * kReach) return shape.Text;
  }
  return {};
}

// A range's label holds its fill, which its title lacks. For the other kinds the title is enough.
// between is what the caller wants to separate the two with, such as a line break.
std::string HoverText(const MapBox& box, const char* between) {
  if (box.Kind != MapKind::Range || box.Label.empty()) return box.Title;
  return box.Title + between + box.Label;
}

// The way back from a pixel to an address. Left of the bar it gives the first address, right of it
// the last, and inside a break an address in proportion. In a stretch $100-$200 drawn from 50 to
// 114, x 66 is a quarter of the way and gives $140.
uint64_t AddressAt(const MapDrawing& drawing, int x) {
  const std::vector<MapStretch>& stretches = drawing.Stretches;
  if (stretches.empty()) return 0;
  double at = x;
  auto after = std::upper_bound(stretches.begin(), stretches.end(), at,
                                [](double a, const MapStretch& s) { return a < s.Left; });
  const MapStretch& in = *(after == stretches.begin() ? after : after - 1);
  double offset = std::clamp(at - in.Left, 0.0, in.Right - in.Left);
  double bytes = static_cast<double>(in.End - in.Start);
  double share = in.Right > in.Left ? offset / (in.Right - in.Left) : 0;
  auto address = in.Start + static_cast<uint64_t>(std::llround(share * bytes));
  return std::min(address, in.End);
}

// Works from the stored stretches alone, without a MapAxis. An address on a border takes the end
// of the earlier stretch, the same pixel as the start of the next. Past the last stretch it gives
// the right end of the bar.
int XOf(const MapDrawing& drawing, uint64_t address) {
  for (const MapStretch& stretch : drawing.Stretches) {
    if (address > stretch.End) continue;
    double share = stretch.End > stretch.Start
                       ? static_cast<double>(address - std::min(address, stretch.Start)) /
                             static_cast<double>(stretch.End - stretch.Start)
                       : 0;
    return static_cast<int>(std::lround(stretch.Left + share * (stretch.Right - stretch.Left)));
  }
  return drawing.Stretches.empty() ? BarLeft()
                                   : static_cast<int>(std::lround(drawing.Stretches.back().Right));
}

// Fixed words, a different one for each role, and an empty text for a value outside the enum.
const char* RoleName(MapRole role) {
  switch (role) {
    case MapRole::Box:
      return "box";
    case MapRole::BoxLabel:
      return "label";
    case MapRole::Leader:
      return "leader";
    case MapRole::LaneLabel:
      return "lane-label";
    case MapRole::Caption:
      return "caption";
    case MapRole::RowName:
      return "row";
    case MapRole::Axis:
      return "axis";
    case MapRole::Tick:
      return "tick";
    case MapRole::TickLabel:
      return "tick-label";
    case MapRole::TickBacking:
      return "tick-backing";
    case MapRole::Break:
      return "break";
    case MapRole::Limit:
      return "limit";
    case MapRole::FileEnd:
      return "file-end";
    case MapRole::LineLabel:
      return "line-label";
    case MapRole::Clash:
      return "clash";
    case MapRole::Failed:
      return "failed";
    case MapRole::Legend:
      return "legend";
    case MapRole::LegendLabel:
      return "legend-label";
    case MapRole::Note:
      return "note";
    case MapRole::Bank:
      return "bank";
    case MapRole::BankLabel:
      return "bank-label";
  }
  return "";
}

// The 4 pixels are 2 on each side, as DrawMap starts the text 2 pixels into the box. A negative
// width is raised to 0 first, since it would turn into a huge unsigned number and let any label
// fit.
bool LabelFits(const MapRect& rect, const std::string& label) {
  return !label.empty() && rect.Height >= 12 &&
         Characters(label) * kMapCharWidth + 4 <= static_cast<size_t>(std::max(rect.Width, 0));
}

uint32_t FillColour(MapKind kind) {
  switch (kind) {
    case MapKind::Image:
      return 0xD8D8D8;
    case MapKind::Fixed:
      return 0x6C9BD2;
    case MapKind::Range:
      // The same white as kBackground, so a range reads as an outline round the segments put into
      // it.
      return 0xFFFFFF;
    case MapKind::Floating:
      return 0x7CC47C;
    case MapKind::Unused:
      return 0xF3E3A0;
    case MapKind::Appended:
      return 0xE39A5C;
  }
  return 0xFFFFFF;
}

uint32_t LineColour(MapKind kind) {
  switch (kind) {
    case MapKind::Range:
      return 0x2F7A2F;
    case MapKind::Unused:
      return 0xB09A40;
    default:
      return 0x404040;
  }
}

// Written without leading zeros, so its width grows with the address: 0 gives $0 and 32768 gives
// $8000. AddAxis spaces its labels by the text of the map's end, the longest one it can meet.
std::string HexAddress(uint64_t address) {
  return Format("$%llX", static_cast<unsigned long long>(address));
}

}  // namespace varnoke
