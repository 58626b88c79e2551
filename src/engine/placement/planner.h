// The segment planner: merging of the free ranges and placement of the floating segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "engine/status.h"

namespace varnoke {

class Engine;

// What placement put into one dispose range.
struct RangeFill {
  uint32_t Range = 0;              // the range's index among the merged ranges
  DisposeRange Free;               // the range before anything was put into it
  std::vector<uint32_t> Segments;  // the segments put there, in order
  DisposeRange Unused;             // what was left of it
  bool Complete = false;           // false when placement failed inside this range
};

// Why placement failed: the fixed segments don't fit (nothing is reported), or a placed segment
// took the image past "MaxSize" or past kLargestImage (the report goes as far as it got), or a
// segment of a bank fits none of its bank's free ranges, or a fixed segment of a bank lies
// outside the bank's windows (nothing is reported for either).
enum class PlacementFailure { None, FixedSegments, Overflow, BankFull, OutsideBank };

// Two segments whose bytes overlap (First before Second in the table).
struct SegmentClash {
  uint32_t First;
  uint32_t Second;
};

// The outcome of placement, in the order it happened.
struct Placement {
  std::vector<uint32_t> Fixed;     // the segments with a destination of their own
  std::vector<RangeFill> Ranges;   // the dispose ranges, in order, as far as placement went
  bool ReachedEnd = false;         // every range was done and appending began
  uint64_t EndBeforeAppend = 0;    // the image end when appending began
  std::vector<uint32_t> Appended;  // the segments put at the end of the image, in order
  uint64_t FileEnd = 0;            // the image end afterwards, or when placement failed
  // Fixed segments that overlap each other (the later one's bytes win), in table order.
  std::vector<SegmentClash> FixedOverlaps;
  // Floating segments placed on bytes a fixed segment writes (the fixed one First, the
  // floating one Second): a free range declared over a fixed segment.
  std::vector<SegmentClash> FloatingOverFixed;
  PlacementFailure Failure = PlacementFailure::None;
  uint32_t FailedSegment = kNoSegment;  // on a failure: the segment that did not fit
};

// Joins touching dispose ranges and drops ranges that share a Start with an earlier one, then
// cuts each range at the edges of the banks' windows (see CutAtBanks).
// Failed (after a message) when the ranges can't be used: a range that ends below its start
// (placed at its Dispose statement), or ranges that still overlap after merging.
Status MergeDisposeRanges(Engine& engine, InjectorTables& tables);

// Cuts every range at each window edge that lies inside it, in place, so that each part lies in
// one bank's window (its Bank) or in none; parts of one bank side by side stay one range.
// Without banks the ranges come back as they were.
std::vector<DisposeRange> CutAtBanks(const std::vector<DisposeRange>& ranges,
                                     const std::vector<Bank>& banks);

// Chooses the subset of candidate sizes for one dispose range (see ChooseBestSubset).
using SubsetChooser = std::vector<size_t> (*)(std::span<const uint32_t> sizes, uint64_t free_space);

// Checks the fixed segments against "MaxSize", packs the floating segments into the dispose
// ranges by the best-fit search (or by choose, so tests and benchmarks can compare whole
// placements) and appends the rest at the end of the image. With banks, the segments of each
// bank go first, by the same search over the ranges of their bank alone, and those left over
// fail the placement; then the segments of no bank, over what is left of every range. Every placed
// segment's Dest is set, the ranges' Start moves past what was put there and FileEnd grows to cover
// every placed segment, also one put into a range that reaches past the image.
Placement PlaceSegments(InjectorTables& tables, SubsetChooser choose);
Placement PlaceSegments(InjectorTables& tables);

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
