// The segment planner: merging of the free ranges and placement of the floating segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnoke {

class Host;
class PlacementReport;
struct InjectorTables;

// Joins touching dispose ranges and drops ranges that share a Start with an earlier one.
// False (after a message) when the ranges can't be used: a range that ends below its start,
// or ranges that still overlap after merging.
bool MergeDisposeRanges(Host& host, InjectorTables& tables);

// Checks the fixed segments against "MaxSize", packs the floating segments into the dispose
// ranges by the best-fit search, appends the rest at the end of the image and drives the
// report. FileEnd grows to cover every placed segment, also one put into a range that reaches
// past the image. True on failure (after "Unable to fit data.\n" and its size line: the image
// would outgrow "MaxSize", or a segment would end past kLargestImage; or after a report that
// couldn't be written).
bool PlaceSegments(Host& host, InjectorTables& tables, PlacementReport& report);

// Chooses the subset of candidate sizes for one dispose range (see ChooseBestSubset).
using SubsetChooser = std::vector<size_t> (*)(std::span<const uint32_t> sizes, uint64_t free_space);

// PlaceSegments with another chooser, so tests and benchmarks can compare whole placements.
bool PlaceSegments(Host& host, InjectorTables& tables, PlacementReport& report,
                   SubsetChooser choose);

// No placed segment may end past this (the "no limit" value of "MaxSize"): every byte a segment
// fills then has a 32-bit offset below the floating mark.
constexpr uint64_t kLargestImage = 0xFFFFFFFFu;

// The best subset of sizes for free space: the largest total that fits, then the fewest
// members, then the earliest positions. Positions in ascending order; empty when nothing fits.
// Exact, by meeting in the middle over the two halves of the list; its cost doubles with every
// two sizes, so it is meant for short lists such as placement's 20 candidates.
std::vector<size_t> ChooseBestSubset(std::span<const uint32_t> sizes, uint64_t free_space);

// The same choice by visiting every subset in the order the search is defined by: the test
// oracle for ChooseBestSubset. Only for small lists (at most 20 sizes).
std::vector<size_t> ChooseBestSubsetByEnumeration(std::span<const uint32_t> sizes,
                                                  uint64_t free_space);

}  // namespace varnoke
