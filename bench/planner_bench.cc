// Placement of 1,000 floating segments into 200 dispose ranges, once with the fast best-fit
// search and once with the enumeration that defines it, side by side in the same run. Prints
// both times and their ratio (goal: the fast search at least 100x faster) and checks that both
// place every segment at the same offset and write the same report.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "engine/placement/planner.h"
#include "engine/placement/report.h"

namespace {

using varnoke::InjectorTables;

constexpr int kSegments = 1000;
constexpr int kRanges = 200;

// The same seed gives the same tables on every call within one build, so each run places an
// identical workload. The numbers may differ between standard libraries, since
// std::uniform_int_distribution has no prescribed algorithm.
InjectorTables Workload(uint32_t seed) {
  std::mt19937 random(seed);
  auto between = [&](uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random);
  };
  InjectorTables tables;
  for (int i = 0; i < kSegments; ++i) {
    varnoke::Segment segment;
    segment.Name = "Seg" + std::to_string(i);
    // Both bounds are inclusive: about one segment in 16 gets a size from 0 to 16, so empty and
    // tiny segments occur too.
    segment.Size = between(0, 15) == 0 ? between(0, 16) : between(1, 2048);
    tables.Segments.push_back(segment);
  }
  uint32_t at = 0x10000;
  for (int r = 0; r < kRanges; ++r) {
    uint32_t length = between(0, 9) == 0 ? between(40000, 60000) : between(500, 8000);
    tables.DisposeRanges.push_back({at, at + length});
    // The gap is at least 1, so the ranges ascend and never touch: a range from 0x10000 with
    // length 500 ends at 0x101F4, and the next starts at 0x101F5 or later.
    at += length + between(1, 4096);
  }
  // The file ends past the last range, by the last gap.
  tables.FileEnd = at;
  return tables;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Tables is kept after the placement because main compares each segment's Dest and FileEnd from
// it.
struct Run {
  InjectorTables Tables;
  std::string Report;
  bool Failed;
  double Seconds;
};

// The workload is built before the clock starts, so Seconds covers the placement and the report's
// text only.
Run Place(varnoke::SubsetChooser choose, uint32_t seed) {
  Run run{Workload(seed), "", false, 0};
  auto start = std::chrono::steady_clock::now();
  varnoke::Placement placement = varnoke::PlaceSegments(run.Tables, choose);
  run.Report = varnoke::ReportText(placement, run.Tables);
  run.Seconds = Seconds(std::chrono::steady_clock::now() - start);
  run.Failed = placement.Failure != varnoke::PlacementFailure::None;
  return run;
}

// The selections of one placement, recorded to time the search alone.
struct Selection {
  std::vector<uint32_t> Sizes;
  uint64_t FreeSpace;
};
// Shared by Recording, which fills it, and TimeSelections, which replays it; a chooser receives
// only sizes and free space, so the record has to live outside it.
std::vector<Selection> recorded;

// Copies the sizes, as the span only views the caller's memory, then answers with the fast search.
std::vector<size_t> Recording(std::span<const uint32_t> sizes, uint64_t free_space) {
  recorded.push_back({std::vector<uint32_t>(sizes.begin(), sizes.end()), free_space});
  return varnoke::ChooseBestSubset(sizes, free_space);
}

// Adding up the subset sizes keeps the calls from being optimized away and gives main a number to
// compare. The sum is added to checksum, so the caller must start it at zero.
double TimeSelections(varnoke::SubsetChooser choose, size_t& checksum) {
  auto start = std::chrono::steady_clock::now();
  for (const Selection& s : recorded) checksum += choose(s.Sizes, s.FreeSpace).size();
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const uint32_t seed = 2024;
  // The fast placement is short: take the best of several runs.
  Run fast = Place(&varnoke::ChooseBestSubset, seed);
  // Only the time is taken from the repeats; the tables and report compared below are those of the
  // first run.
  for (int i = 0; i < 20; ++i) {
    Run again = Place(&varnoke::ChooseBestSubset, seed);
    fast.Seconds = std::min(fast.Seconds, again.Seconds);
  }
  Run slow = Place(&varnoke::ChooseBestSubsetByEnumeration, seed);

  bool same = fast.Failed == slow.Failed && fast.Report == slow.Report &&
              fast.Tables.FileEnd == slow.Tables.FileEnd;
  size_t in_ranges = 0;
  for (int i = 0; i < kSegments; ++i) {
    same = same && fast.Tables.Segments[i].Dest == slow.Tables.Segments[i].Dest;
    // One comparison with the end of the last range stands in for a search through all of them, as
    // FileEnd started beyond that range.
    if (fast.Tables.Segments[i].Dest < fast.Tables.DisposeRanges.back().End) ++in_ranges;
  }

  recorded.clear();
  // A placement of its own, so that copying the sizes doesn't count in the times taken above.
  Run recording = Place(&Recording, seed);
  size_t fast_sum = 0;
  size_t slow_sum = 0;
  double fast_search = TimeSelections(&varnoke::ChooseBestSubset, fast_sum);
  for (int i = 0; i < 20; ++i) {
    // The repeats add to a throwaway sum, so fast_sum holds exactly one pass and can be compared
    // with slow_sum.
    size_t ignored = 0;
    fast_search = std::min(fast_search, TimeSelections(&varnoke::ChooseBestSubset, ignored));
  }
  double slow_search = TimeSelections(&varnoke::ChooseBestSubsetByEnumeration, slow_sum);

  std::printf(
      "workload: %d floating segments, %d dispose ranges, %zu placed in ranges, "
      "%zu selections\n",
      kSegments, kRanges, in_ranges, recorded.size());
  std::printf(
      "whole placement (with the report's text): fast %.6f s, enumeration %.6f s, ratio %.1fx\n",
      fast.Seconds, slow.Seconds, slow.Seconds / fast.Seconds);
  std::printf(
      "search alone: fast %.6f s (%.2f us per selection), enumeration %.6f s, "
      "ratio %.1fx\n",
      fast_search, 1e6 * fast_search / static_cast<double>(recorded.size()), slow_search,
      slow_search / fast_search);
  // A failed placement gives "NO" even when both searches fail alike. The ratios are only printed
  // and don't affect the exit code.
  bool ok = same && !fast.Failed && fast_sum == slow_sum && !recording.Failed;
  std::printf("placements identical: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
