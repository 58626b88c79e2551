// The placement map as an SVG drawing ("Report.svg" beside the report).
#pragma once

#include <string>
#include <string_view>

#include "engine/placement/placement_map.h"

namespace varnoke {

inline constexpr const char kMapFileName[] = "Report.svg";

// The drawing of a picture: one group per box, in the picture's order, each with its report
// line as a <title> (shown on hover), its label when it fits, and its place as attributes
// (data-kind, data-index, data-start, data-end: the addresses in hex as the report writes
// them). Linear in the number of boxes.
std::string PlacementSvg(const PlacementPicture& picture);

// Text as XML character data or an attribute value: & < > " ' escaped; control characters and
// bytes that are no UTF-8 become U+FFFD, which XML can hold.
std::string XmlText(std::string_view text);

}  // namespace varnoke
