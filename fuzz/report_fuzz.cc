// Placement and the report over tables made from any bytes: segments fixed and floating of any
// size, free ranges anywhere, limits and labels. The fast search places every segment where
// the enumeration does, the two reports are the same text, a placement that worked leaves no
// floating segment unplaced, and its report ends with the segments' section.
#include <string>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "engine/placement/planner.h"
#include "engine/placement/report.h"
#include "fuzz_target.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t Next(uint32_t bound) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | (at < size ? data[at++] : 0);
    return bound == 0 ? value : value % bound;
  }
};

varnoke::InjectorTables Tables(const uint8_t* data, size_t size) {
  Reader r{data, size};
  varnoke::InjectorTables t;
  uint32_t segments = r.Next(12);
  for (uint32_t i = 0; i < segments; ++i) {
    varnoke::Segment seg;
    seg.Name = r.Next(3) == 0 ? "" : "S" + std::to_string(i);
    bool fixed = r.Next(4) == 0;
    // Mostly small values, now and then one near the 32-bit ends.
    seg.Dest = fixed ? (r.Next(8) == 0 ? r.Next(0) : r.Next(0x4000)) : varnoke::kFloating;
    seg.Size = r.Next(8) == 0 ? r.Next(0) : r.Next(0x300);
    t.Segments.push_back(seg);
    t.Labels.push_back({seg.Name, i, 0});
    if (r.Next(2) == 0) t.Labels.push_back({"L" + std::to_string(i), i, r.Next(0x40)});
  }
  uint32_t ranges = r.Next(6);
  for (uint32_t i = 0; i < ranges; ++i) {
    uint32_t start = r.Next(0x8000);
    t.DisposeRanges.push_back({start, start + r.Next(0x800)});
  }
  t.FileEnd = r.Next(8) == 0 ? uint64_t{r.Next(0)} << r.Next(3) : r.Next(0x10000);
  t.FileSizeLimit = r.Next(2) == 0 ? varnoke::kNoLimit : r.Next(0x20000);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::InjectorTables fast = Tables(data, size);
  varnoke::InjectorTables slow = fast;
  varnoke::Placement a = varnoke::PlaceSegments(fast, &varnoke::ChooseBestSubset);
  varnoke::Placement b = varnoke::PlaceSegments(slow, &varnoke::ChooseBestSubsetByEnumeration);
  FuzzCheck(a.Failure == b.Failure, "the two searches fail differently");
  FuzzCheck(fast.FileEnd == slow.FileEnd, "the two searches end the image differently");
  for (size_t i = 0; i < fast.Segments.size(); ++i) {
    FuzzCheck(fast.Segments[i].Dest == slow.Segments[i].Dest, "a segment placed elsewhere");
  }
  std::string report = varnoke::ReportText(a, fast);
  FuzzCheck(report == varnoke::ReportText(b, slow), "the two reports differ");
  FuzzCheck(report.rfind("Fixed Segments:\n\n", 0) == 0, "the report does not start with its head");
  if (a.Failure == varnoke::PlacementFailure::None) {
    for (const varnoke::Segment& seg : fast.Segments) {
      // (An image ending at exactly 4 GiB - 1 gives an appended segment that very offset.)
      FuzzCheck(seg.Dest != varnoke::kFloating || fast.FileEnd >= varnoke::kLargestImage,
                "a placement that worked left a segment unplaced");
    }
    FuzzCheck(report.find("Segment\\Label Placement") != std::string::npos,
              "a finished report lacks the segments' section");
  }
  return 0;
}
