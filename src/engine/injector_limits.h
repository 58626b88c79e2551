// The sentinels and ceilings of the injector: marks that stand for "none" in its tables, and
// the 4 GiB ceiling of an image's offsets.
#pragma once

#include <cstdint>

namespace varnoke {

constexpr uint32_t kFloating = 0xFFFFFFFFu;    // Segment.Dest of a segment not yet placed
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;     // Segment.Limit and FileSizeLimit: no limit
constexpr uint32_t kNoSegment = 0xFFFFFFFFu;   // LabelEntry.Segment of an ignored label
constexpr uint32_t kNoFloating = 0xFFFFFFFFu;  // the end of the planner's list of floating segments

// No placed segment may end past this (the "no limit" value of "MaxSize"): every byte a segment
// fills then has a 32-bit offset below the floating mark. It is also the largest segment.
constexpr uint64_t kLargestImage = 0xFFFFFFFFu;
// 4 GiB: no offset of the image needs more bits.
constexpr uint64_t kImageLimit = uint64_t{1} << 32;

}  // namespace varnoke
