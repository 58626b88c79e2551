// The placement map as an SVG drawing ("Report.svg" beside the report).
#pragma once

#include <string>
#include <string_view>

#include "engine/placement/placement_map.h"

namespace varnoke {

inline constexpr const char kMapFileName[] = "Report.svg";

// The drawing of a picture: the shapes of DrawMap, each box's own in one group, in the
// picture's order, with its report line as a <title> (shown on hover) and its place as
// attributes (data-kind, data-index, data-start, data-end: the addresses in hex as the report
// writes them); each shape's role as its class. The root says the bar's ends, the scale of the
// unbroken stretches (data-per-byte) and the broken ones (data-breaks), so that a reader can
// check every box against its bytes. Linear in the number of shapes.
std::string PlacementSvg(const PlacementPicture& picture);

// Text as XML character data or an attribute value: & < > " ' escaped; control characters and
// bytes that are no UTF-8 become U+FFFD, which XML can hold.
std::string XmlText(std::string_view text);

}  // namespace varnoke
