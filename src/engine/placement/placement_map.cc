#include "engine/placement/placement_map.h"

#include <algorithm>
#include <cmath>

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {
namespace {

MapBox SegmentBox(MapKind kind, const InjectorTables& tables, uint32_t index) {
  const Segment& segment = tables.Segments[index];
  MapBox box;
  box.Kind = kind;
  box.Start = segment.Dest;
  box.End = uint64_t{segment.Dest} + segment.Size;
  box.Index = index;
  box.Label = segment.Name.empty() ? msg::kMapUnnamed : segment.Name;
  box.Title = Format(msg::kMapSegment, index, box.Label.c_str(), segment.Dest, segment.Size);
  return box;
}

// What is left under the limit at an image end, as the report writes it.
std::string EndNote(const char* limited, const char* unlimited, uint64_t end,
                    const InjectorTables& tables) {
  auto at = static_cast<unsigned long long>(end);
  if (tables.FileSizeLimit == kNoLimit) return Format(unlimited, at);
  return Format(limited, at, static_cast<uint32_t>(tables.FileSizeLimit - end));
}

// The number of characters of a UTF-8 text (its bytes that start one).
size_t Characters(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

PlacementPicture MakePlacementPicture(const Placement& placement, const InjectorTables& tables) {
  PlacementPicture picture;
  picture.Failed = placement.Failure != PlacementFailure::None;
  uint64_t image_end = placement.ReachedEnd ? placement.EndBeforeAppend : placement.FileEnd;
  size_t count = 1 + placement.Fixed.size() + placement.Appended.size();
  for (const RangeFill& fill : placement.Ranges) count += 2 + fill.Segments.size();
  picture.Boxes.reserve(count);

  MapBox image;
  image.Kind = MapKind::Image;
  image.End = image_end;
  image.Label = msg::kMapRowImage;
  image.Title = Format(msg::kMapImage, static_cast<unsigned long long>(image_end));
  picture.Boxes.push_back(std::move(image));
  for (uint32_t index : placement.Fixed) {
    picture.Boxes.push_back(SegmentBox(MapKind::Fixed, tables, index));
  }
  for (const RangeFill& fill : placement.Ranges) {
    MapBox range;
    range.Kind = MapKind::Range;
    range.Start = fill.Free.Start;
    range.End = std::max(fill.Free.Start, fill.Free.End);
    range.Index = fill.Range;
    range.Label = Format(msg::kMapDisposeLabel, fill.Range);
    range.Title = Format(msg::kMapDispose, fill.Range, fill.Free.Start, fill.Free.End,
                         fill.Free.End - fill.Free.Start);
    picture.Boxes.push_back(std::move(range));
    for (uint32_t index : fill.Segments) {
      picture.Boxes.push_back(SegmentBox(MapKind::Floating, tables, index));
    }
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

  uint64_t end = std::max(image_end, placement.FileEnd);
  for (const MapBox& box : picture.Boxes) end = std::max(end, box.End);
  picture.End = std::max<uint64_t>(end, 1);
  return picture;
}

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

int MapWidth(const PlacementPicture& picture, int at_least) {
  uint64_t wanted =
      uint64_t{picture.Boxes.size()} * kMapPixelsPerBox + 2 * kMapMargin + kMapRowNameWidth;
  wanted = std::max<uint64_t>(wanted, static_cast<uint64_t>(std::max(at_least, kMapNarrowest)));
  return static_cast<int>(std::min<uint64_t>(wanted, kMapWidest));
}

int MapHeight(const PlacementPicture& picture) {
  return RowTop(MapRow::Free) + kMapRowHeight + kMapAxisHeight +
         static_cast<int>(picture.Notes.size()) * kMapNoteHeight + kMapMargin;
}

int RowTop(MapRow row) {
  return kMapMargin + static_cast<int>(row) * (kMapRowHeight + kMapRowGap);
}

MapAxis::MapAxis(const PlacementPicture& picture, int width) {
  uint64_t end = std::max<uint64_t>(picture.End, 1);
  edges_.reserve(2 * picture.Boxes.size() + 2);
  edges_.push_back(0);
  edges_.push_back(end);
  for (const MapBox& box : picture.Boxes) {
    edges_.push_back(std::min(box.Start, end));
    edges_.push_back(std::min(box.End, end));
  }
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  double left = BarLeft();
  double span = BarRight(width) - BarLeft();
  double stretches = static_cast<double>(edges_.size() - 1);
  double least = std::min<double>(kMapMinStretch, span / (2 * stretches));
  double per_byte = (span - least * stretches) / static_cast<double>(end);
  xs_.reserve(edges_.size());
  for (size_t i = 0; i < edges_.size(); ++i) {
    xs_.push_back(left + least * static_cast<double>(i) +
                  per_byte * static_cast<double>(edges_[i]));
  }
}

int MapAxis::X(uint64_t address) const {
  address = std::min(address, edges_.back());
  size_t after =
      static_cast<size_t>(std::upper_bound(edges_.begin(), edges_.end(), address) - edges_.begin());
  if (after >= edges_.size()) return static_cast<int>(std::lround(xs_.back()));
  size_t at = after - 1;  // edges_[0] is 0, so some edge lies at or below address
  double share =
      static_cast<double>(address - edges_[at]) / static_cast<double>(edges_[after] - edges_[at]);
  return static_cast<int>(std::lround(xs_[at] + share * (xs_[after] - xs_[at])));
}

int BarLeft() {
  return kMapMargin + kMapRowNameWidth;
}

int BarRight(int width) {
  return std::max(width - kMapMargin, BarLeft() + 1);
}

std::vector<MapRect> LayOutMap(const PlacementPicture& picture, int width) {
  std::vector<MapRect> rects;
  rects.reserve(picture.Boxes.size());
  int right = BarRight(width);
  MapAxis axis(picture, width);
  for (const MapBox& box : picture.Boxes) {
    MapRect rect;
    rect.X = axis.X(box.Start);
    rect.Width = axis.X(box.End) - rect.X;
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

std::string HexAddress(uint64_t address) {
  return Format("$%llX", static_cast<unsigned long long>(address));
}

}  // namespace varnoke
