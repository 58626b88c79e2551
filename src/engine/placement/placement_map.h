// The placement as a picture: boxes along the image's addresses, made from the same placement
// value the report is written from, and their layout in pixels. Toolkit-free: the SVG writer
// and both windows draw the same boxes at the same places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "engine/placement/planner.h"

namespace varnoke {

enum class MapKind {
  Image,     // the image as placement found it (appending not counted), from 0
  Fixed,     // a segment with a destination of its own
  Range,     // a dispose range as it was before anything was put into it
  Floating,  // a segment placement put into a dispose range
  Unused,    // what was left of a dispose range (may be empty)
  Appended,  // a segment placement put at the end of the image
};

// The row a box is drawn in: the image with what was appended, the fixed segments, and the
// dispose ranges with what was put into them.
enum class MapRow { Image, Fixed, Free };
inline constexpr int kMapRows = 3;

struct MapBox {
  MapKind Kind = MapKind::Image;
  uint64_t Start = 0;  // first address
  uint64_t End = 0;    // first address after it
  uint32_t Index = 0;  // the segment's index in the table, or the range's among the merged ones
  std::string Label;   // the short text drawn in the box when it fits (a segment's name)
  std::string Title;   // the whole text shown on hover: the report's line for it
};

struct PlacementPicture {
  uint64_t End = 1;  // the address axis runs from 0 to here (never 0)
  // Fixed segments, then each range followed by its segments and its unused space, then the
  // appended segments: the report's order, after the image's own box.
  std::vector<MapBox> Boxes;
  std::vector<std::string> Notes;  // lines under the map: the image end, the space left
  bool Failed = false;             // placement failed on the way; the boxes go as far as it got
};

// The picture of a placement and the tables it left (before emission: the segments' Dest
// are the placed addresses). After a failure it holds what the report holds.
PlacementPicture MakePlacementPicture(const Placement& placement, const InjectorTables& tables);

MapRow RowOf(MapKind kind);
// The row's name, drawn at its left.
const char* RowName(MapRow row);
// The kind's name in Report.svg ("fixed", "floating", ...).
const char* KindName(MapKind kind);

// Where a box is drawn, in pixels from the picture's top left corner.
struct MapRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// Sizes of the layout, in pixels.
inline constexpr int kMapMargin = 8;
inline constexpr int kMapRowNameWidth = 56;  // room for the row names left of the bars
inline constexpr int kMapRowHeight = 30;
inline constexpr int kMapRowGap = 8;
inline constexpr int kMapAxisHeight = 18;   // the addresses under the rows
inline constexpr int kMapNoteHeight = 16;   // one note line
inline constexpr int kMapMinBoxWidth = 2;   // a segment or range never drawn thinner
inline constexpr int kMapMinStretch = 32;   // the room of a stretch between two box edges
inline constexpr int kMapCharWidth = 7;     // of the labels' fixed-pitch font (about 11 px)
inline constexpr int kMapNarrowest = 640;   // the narrowest picture
inline constexpr int kMapPixelsPerBox = 6;  // a picture of many boxes grows this much a box
inline constexpr int kMapWidest = 65536;

// A width fitting the picture: wider with more boxes (so that many small segments stay apart),
// at least the given width (a window's), between kMapNarrowest and kMapWidest.
int MapWidth(const PlacementPicture& picture, int at_least = kMapNarrowest);
// The picture's height in pixels: the rows, the axis, the notes.
int MapHeight(const PlacementPicture& picture);
// The top of a row's bar.
int RowTop(MapRow row);

// How addresses map onto the bar of a picture width pixels wide. The boxes' edges cut the
// addresses into stretches; each stretch gets kMapMinStretch pixels (less when there are many,
// so that the room shared by size never falls under half the bar) and a share of the rest by
// its size. A small range in a large image so still shows what was put into it, and a
// picture of few boxes is close to linear. Addresses inside a stretch map linearly.
class MapAxis {
 public:
  MapAxis(const PlacementPicture& picture, int width);
  // The x of an address (clamped to the picture's end).
  int X(uint64_t address) const;

 private:
  std::vector<uint64_t> edges_;  // ascending, from 0 to the picture's end
  std::vector<double> xs_;       // the x of each edge
};

// Where each box goes in a picture width pixels wide, in the order of the boxes, by MapAxis;
// a segment or a range is at least kMapMinBoxWidth wide, unused space exactly as wide as it is
// (so an empty one covers nothing). n log n in the number of boxes.
std::vector<MapRect> LayOutMap(const PlacementPicture& picture, int width);
// Where the bar of a picture width pixels wide starts (address 0) and ends (the picture's end).
int BarLeft();
int BarRight(int width);
// True when the label fits inside the box, as drawn in the labels' font.
bool LabelFits(const MapRect& rect, const std::string& label);
// The box's colour (0xRRGGBB) and that of its outline.
uint32_t FillColour(MapKind kind);
uint32_t LineColour(MapKind kind);
// The hex address as the report writes it: "$1A0".
std::string HexAddress(uint64_t address);

}  // namespace varnoke
