// The placement as a picture: boxes along the image's addresses, made from the same placement
// value the report is written from, and their layout in pixels. Toolkit-free: the SVG writer
// and both windows draw the same boxes at the same places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "engine/injector_limits.h"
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
  std::string Label;  // the short text drawn in or under the box (a segment's name, a range's fill)
  std::string Title;  // the whole text shown on hover: the report's line for it
};

// Bytes where a floating segment lies on a fixed one (a free range declared over it).
struct MapSpan {
  uint64_t Start = 0;
  uint64_t End = 0;
};

// A window of a bank, drawn as a band under the free row with the bank's name.
struct MapBand {
  uint64_t Start = 0;
  uint64_t End = 0;
  std::string Label;  // the bank's name
  std::string Title;  // the bank and the window's addresses
};

struct PlacementPicture {
  uint64_t End = 1;  // the address axis runs from 0 to here (never 0)
  // Fixed segments, then each range followed by its segments and its unused space, then the
  // appended segments: the report's order, after the image's own box.
  std::vector<MapBox> Boxes;
  std::vector<std::string> Notes;  // lines under the map: the image end, the space left
  bool Failed = false;             // placement failed on the way; the boxes go as far as it got
  uint64_t ImageEnd = 0;           // the image end before anything was appended
  uint64_t Limit = kNoLimit;       // "MaxSize", or kNoLimit
  std::vector<MapSpan> Overlaps;   // fixed bytes under floating ones
  std::vector<MapBand> Banks;      // the banks' windows, in script order (none without banks)
  // On a failure: where the segment that did not fit lies (or would have had to go), the box
  // that shows it (or -1 when it was never placed) and what the mark says.
  MapSpan FailedAt;
  int FailedBox = -1;
  std::string FailedText;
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
inline constexpr int kMapRowNameWidth = 56;     // room for the row names left of the bars
inline constexpr int kMapLineLabelHeight = 13;  // one line of the labels over the bars
inline constexpr int kMapLineLabelRows = 3;
inline constexpr int kMapRowHeight = 30;
inline constexpr int kMapRowGap = 8;
inline constexpr int kMapCaptionHeight = 14;  // the ranges' fill over the free row
inline constexpr int kMapBandHeight = 16;     // the banks' windows under the free row
inline constexpr int kMapAxisHeight = 36;     // the axis line, its ticks and two rows of addresses
inline constexpr int kMapLaneHeight = 14;     // one row of labels under the axis
inline constexpr int kMapLanes = 3;
inline constexpr int kMapLegendHeight = 16;  // one row of the legend
inline constexpr int kMapLegendColumn = 150;
inline constexpr int kMapLegendColumns = 4;
inline constexpr int kMapNoteHeight = 16;  // one note line
inline constexpr int kMapMinBoxWidth = 2;  // a segment or range never drawn thinner
inline constexpr int kMapMinVisible = 4;   // a box narrower than this breaks the axis
inline constexpr int kMapBreakWidth = 20;  // a compressed stretch of the axis
inline constexpr int kMapCharWidth = 7;    // of the labels' fixed-pitch font (about 11 px)
inline constexpr int kMapFontSize = 11;
inline constexpr int kMapNarrowest = 640;   // the narrowest picture
inline constexpr int kMapPixelsPerBox = 8;  // a picture grows at most this much a box
inline constexpr int kMapWidest = 65536;

// A width fitting the picture: at least the given width (a window's) and kMapNarrowest, and
// wider where a box would be narrower than kMapMinVisible even with the axis broken, up to
// kMapPixelsPerBox a box and kMapWidest.
int MapWidth(const PlacementPicture& picture, int at_least = kMapNarrowest);
// The picture's height in pixels: the rows, the axis, the labels, the legend, the notes.
int MapHeight(const PlacementPicture& picture);
// The top of a row's bar.
int RowTop(MapRow row);
// The axis line's y, under the bars: of a picture without banks, and of a picture (under the
// banks' band when it has one).
int AxisTop();
int AxisTop(const PlacementPicture& picture);
// The top of the banks' band, under the free row (drawn only when the picture has banks).
int BandTop();

// One stretch of the axis: its addresses and where it is drawn. Unbroken stretches share one
// scale; a broken one holds no box edge and is drawn kMapBreakWidth wide.
struct MapStretch {
  uint64_t Start = 0;
  uint64_t End = 0;
  double Left = 0;
  double Right = 0;
  bool Broken = false;
};

// How addresses map onto the bar of a picture width pixels wide: linear, at one number of
// pixels per byte, unless a box would then be narrower than kMapMinVisible. Then the longest
// stretches that no segment or range covers (only the image, or nothing) are broken, longest
// first, until every box shows or breaking gains nothing more.
class MapAxis {
 public:
  MapAxis(const PlacementPicture& picture, int width);
  // The x of an address (clamped to the picture's end).
  int X(uint64_t address) const;
  double PixelsPerByte() const { return per_byte_; }
  const std::vector<MapStretch>& Stretches() const { return stretches_; }
  // True when every box that holds bytes is at least kMapMinVisible wide.
  bool ShowsEveryBox() const { return per_byte_ >= needed_ + 1e-9; }
  // The bar's width in pixels at which every box would show with these breaks.
  double NeededSpan() const;

 private:
  std::vector<MapStretch> stretches_;  // ascending, from 0 to the picture's end
  double per_byte_ = 0;
  double needed_ = 0;          // the pixels per byte the smallest box needs
  uint64_t linear_bytes_ = 0;  // the bytes of the unbroken stretches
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

// What a shape of the drawing is, so that a reader (and a test) can tell them apart.
enum class MapRole {
  Box,          // a box's rectangle
  BoxLabel,     // a label inside its box
  Leader,       // the line from a box to its label under the axis
  LaneLabel,    // a label in a row under the axis
  Caption,      // a range's fill over the free row
  RowName,      // a row's name left of its bar
  Axis,         // the axis line
  Tick,         // a tick on the axis
  TickLabel,    // the address at a tick, or at either side of a break
  TickBacking,  // the background under an address of the axis, over the leaders
  Break,        // the mark of a broken stretch
  Limit,        // the "MaxSize" line
  FileEnd,      // the image end line
  LineLabel,    // the text of a line or of the failure's mark
  Clash,        // fixed bytes under floating ones
  Failed,       // the mark of the segment that did not fit
  Legend,       // a legend entry's sample
  LegendLabel,  // a legend entry's text
  Note,         // a note line under the map
  Bank,         // a bank's window in the band under the free row
  BankLabel,    // a bank's name in its window
};
const char* RoleName(MapRole role);

enum class MapShapeKind { Rect, Line, Text };
enum class MapAnchor { Start, Middle, End };
inline constexpr uint32_t kMapNoColour = 0xFFFFFFFFu;

// One thing drawn, in pixels: a rectangle (X, Y, Width, Height; filled and outlined unless a
// colour is kMapNoColour), a line (X, Y to X2, Y2 in Stroke), or a text (its baseline at Y,
// anchored at X, in Stroke, in the labels' font). A break's stroke carries its hover text in
// Text: the stretch it leaves out.
struct MapShape {
  MapShapeKind Kind = MapShapeKind::Rect;
  MapRole Role = MapRole::Box;
  int X = 0;
  int Y = 0;
  int X2 = 0;
  int Y2 = 0;
  int Width = 0;
  int Height = 0;
  uint32_t Fill = kMapNoColour;
  uint32_t Stroke = kMapNoColour;
  bool Dashed = false;
  MapAnchor Anchor = MapAnchor::Start;
  std::string Text;
  int Box = -1;  // the box it belongs to (its hover text), or -1
};

// Everything a picture width pixels wide is made of, in drawing order: the SVG writer and both
// windows draw these shapes and nothing else. A box's shapes follow each other.
struct MapDrawing {
  int Width = 0;
  int Height = 0;
  std::vector<MapRect> Rects;  // where each box is, by its index
  std::vector<MapShape> Shapes;
  std::vector<MapStretch> Stretches;  // of the axis, as MapAxis made them
  double PixelsPerByte = 0;           // of every unbroken stretch
};
// The drawing at MapWidth(picture, at_least).
MapDrawing DrawMap(const PlacementPicture& picture, int at_least = kMapNarrowest);
// The box drawn on top at a point, or -1.
int BoxAt(const MapDrawing& drawing, int x, int y);
// The stretch a break mark leaves out, when a point is on one of its strokes (within a few
// pixels), or an empty text: the hover of a break whose addresses found no room on the axis.
std::string BreakAt(const MapDrawing& drawing, int x, int y);
// What hovering over a box shows: its report line, and for a range its fill after between.
std::string HoverText(const MapBox& box, const char* between = "\n");
// The address drawn at an x of the bar (clamped to it), and the x of an address: a window that
// zooms keeps the address under the pointer where it was.
uint64_t AddressAt(const MapDrawing& drawing, int x);
int XOf(const MapDrawing& drawing, uint64_t address);

}  // namespace varnoke
