#include "engine/placement/planner.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {

namespace {

// A range is filled from at most this many candidates at a time.
constexpr size_t kCandidates = 20;

// The representative of a group of joined ranges: the member that comes first in the table.
size_t FindGroup(std::vector<size_t>& group, size_t i) {
  while (group[i] != i) {
    group[i] = group[group[i]];
    i = group[i];
  }
  return i;
}

void JoinGroups(std::vector<size_t>& group, size_t a, size_t b) {
  a = FindGroup(group, a);
  b = FindGroup(group, b);
  if (a == b) return;
  if (a < b) {
    group[b] = a;
  } else {
    group[a] = b;
  }
}

// Joins every chain of touching ranges; the joined range stands at its first member's place.
std::vector<DisposeRange> JoinTouching(const std::vector<DisposeRange>& ranges) {
  size_t count = ranges.size();
  std::vector<size_t> group(count);
  std::iota(group.begin(), group.end(), size_t{0});
  // Members are matched by Start, so a range finds every range that begins where it ends.
  std::vector<size_t> by_start(group);
  std::sort(by_start.begin(), by_start.end(),
            [&](size_t a, size_t b) { return ranges[a].Start < ranges[b].Start; });
  for (size_t i = 0; i < count; ++i) {
    auto first =
        std::lower_bound(by_start.begin(), by_start.end(), ranges[i].End,
                         [&](size_t index, uint32_t value) { return ranges[index].Start < value; });
    for (auto it = first; it != by_start.end() && ranges[*it].Start == ranges[i].End; ++it) {
      if (*it != i) JoinGroups(group, i, *it);
    }
  }
  std::vector<DisposeRange> joined(ranges);
  for (size_t i = 0; i < count; ++i) {
    size_t head = FindGroup(group, i);
    joined[head].Start = std::min(joined[head].Start, ranges[i].Start);
    joined[head].End = std::max(joined[head].End, ranges[i].End);
  }
  std::vector<DisposeRange> kept;
  for (size_t i = 0; i < count; ++i) {
    if (FindGroup(group, i) == i) kept.push_back(joined[i]);
  }
  return kept;
}

// Keeps the first range of each Start, whatever the End of the later ones.
std::vector<DisposeRange> DropSameStart(const std::vector<DisposeRange>& ranges) {
  std::vector<DisposeRange> kept;
  std::vector<uint32_t> starts;
  for (const DisposeRange& range : ranges) {
    auto at = std::lower_bound(starts.begin(), starts.end(), range.Start);
    if (at != starts.end() && *at == range.Start) continue;
    starts.insert(at, range.Start);
    kept.push_back(range);
  }
  return kept;
}

// Two ranges that share bytes would get different segments laid over the same bytes.
bool ReportOverlap(Engine& engine, const std::vector<DisposeRange>& ranges) {
  std::vector<DisposeRange> sorted;
  for (const DisposeRange& range : ranges) {
    if (range.End > range.Start) sorted.push_back(range);  // an empty range holds no byte
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const DisposeRange& a, const DisposeRange& b) { return a.Start < b.Start; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].Start < sorted[i - 1].End) {
      engine.Fail(Msg(MessageId::DisposeRangesOverlap, sorted[i - 1].Start, sorted[i - 1].End,
                      sorted[i].Start, sorted[i].End));
      return true;
    }
  }
  return false;
}

bool HasLimit(const InjectorTables& tables) {
  return tables.FileSizeLimit != kNoLimit;
}

// Raises FileEnd to cover a placed segment; true when the image then outgrows "MaxSize".
bool CoverSegment(InjectorTables& tables, const Segment& segment) {
  uint64_t end = uint64_t{segment.Dest} + segment.Size;
  if (end <= tables.FileEnd) return false;
  tables.FileEnd = end;
  return tables.FileEnd > tables.FileSizeLimit;
}

// Ends a placement that failed, with the image end it reached (or the end that failed).
Placement& Fail(Placement& placement, const InjectorTables& tables, PlacementFailure failure,
                size_t segment, uint64_t end = 0) {
  placement.FileEnd = std::max(tables.FileEnd, end);
  if (failure == PlacementFailure::FixedSegments && !HasLimit(tables)) placement.FileEnd = end;
  placement.Failure = failure;
  placement.FailedSegment = static_cast<uint32_t>(segment);
  return placement;
}

// The fixed segments that hold bytes, by their start, with the largest end up to each.
struct FixedIndex {
  struct Entry {
    uint64_t Start;
    uint64_t End;
    uint32_t Segment;
  };
  std::vector<Entry> Entries;        // by Start
  std::vector<size_t> ReachingMost;  // entry with the largest End among Entries[0..i]
};

FixedIndex IndexFixed(const std::vector<Segment>& segments, const std::vector<uint32_t>& fixed) {
  FixedIndex index;
  for (uint32_t i : fixed) {
    const Segment& seg = segments[i];
    if (seg.Size != 0) index.Entries.push_back({seg.Dest, uint64_t{seg.Dest} + seg.Size, i});
  }
  std::stable_sort(index.Entries.begin(), index.Entries.end(),
                   [](const auto& a, const auto& b) { return a.Start < b.Start; });
  for (size_t i = 0; i < index.Entries.size(); ++i) {
    size_t most = i == 0 ? 0 : index.ReachingMost[i - 1];
    index.ReachingMost.push_back(index.Entries[i].End > index.Entries[most].End ? i : most);
  }
  return index;
}

// Fixed segments that overlap an earlier one (by start): the author's choice, warned about.
std::vector<SegmentClash> FixedOverlaps(const FixedIndex& index) {
  std::vector<SegmentClash> overlaps;
  for (size_t i = 1; i < index.Entries.size(); ++i) {
    const auto& most = index.Entries[index.ReachingMost[i - 1]];
    if (index.Entries[i].Start < most.End) {
      uint32_t a = most.Segment;
      uint32_t b = index.Entries[i].Segment;
      overlaps.push_back({std::min(a, b), std::max(a, b)});
    }
  }
  std::sort(overlaps.begin(), overlaps.end(), [](const auto& x, const auto& y) {
    return x.First != y.First ? x.First < y.First : x.Second < y.Second;
  });
  return overlaps;
}

// The fixed segment (of those in index) that writes bytes of [start, end), if any.
std::optional<uint32_t> FixedUnder(const FixedIndex& index, uint64_t start, uint64_t end) {
  // The entries that start before end; of those, the one reaching furthest.
  auto after =
      std::lower_bound(index.Entries.begin(), index.Entries.end(), end,
                       [](const auto& entry, uint64_t value) { return entry.Start < value; });
  size_t count = static_cast<size_t>(after - index.Entries.begin());
  if (count == 0 || start >= end) return std::nullopt;
  const auto& most = index.Entries[index.ReachingMost[count - 1]];
  if (most.End <= start) return std::nullopt;
  return most.Segment;
}

// Every placed floating segment that lies on bytes of a fixed one.
std::vector<SegmentClash> FloatingOverFixed(const std::vector<Segment>& segments,
                                            const std::vector<uint32_t>& fixed,
                                            const std::vector<bool>& floating) {
  FixedIndex index = IndexFixed(segments, fixed);
  std::vector<SegmentClash> clashes;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& seg = segments[i];
    if (!floating[i] || seg.Dest == kFloating) continue;
    if (std::optional<uint32_t> under =
            FixedUnder(index, seg.Dest, uint64_t{seg.Dest} + seg.Size)) {
      clashes.push_back({*under, static_cast<uint32_t>(i)});
    }
  }
  return clashes;
}

// A subset of one half of the candidates. Bit (count - 1 - i) of Key stands for item i of the
// half, so of two subsets with as many members the one with the larger key has the earlier
// positions.
struct HalfSubset {
  uint64_t Total;
  uint32_t Members;
  uint32_t Key;
};

// Of two ways to reach the same total, the one that stays better whatever is added to both.
bool Better(const HalfSubset& a, const HalfSubset& b) {
  return a.Members < b.Members || (a.Members == b.Members && a.Key > b.Key);
}

// The subsets of a half that fit, sorted by total, with only the best way to reach each total.
// Built item by item by merging the list with itself plus the item, so it is never sorted.
std::vector<HalfSubset> BestByTotal(std::span<const uint64_t> values, uint64_t free_space) {
  std::vector<HalfSubset> list{{0, 0, 0}};
  std::vector<HalfSubset> extended;
  std::vector<HalfSubset> merged;
  size_t count = values.size();
  for (size_t i = 0; i < count; ++i) {
    uint32_t bit = uint32_t{1} << (count - 1 - i);
    extended.clear();
    for (const HalfSubset& s : list) {
      if (s.Total + values[i] > free_space) break;
      extended.push_back({s.Total + values[i], s.Members + 1, s.Key | bit});
    }
    merged.clear();
    size_t a = 0;
    size_t b = 0;
    while (a < list.size() || b < extended.size()) {
      if (b == extended.size() || (a < list.size() && list[a].Total < extended[b].Total)) {
        merged.push_back(list[a++]);
      } else if (a == list.size() || extended[b].Total < list[a].Total) {
        merged.push_back(extended[b++]);
      } else {
        merged.push_back(Better(list[a], extended[b]) ? list[a] : extended[b]);
        ++a;
        ++b;
      }
    }
    list.swap(merged);
  }
  return list;
}

// The bank whose window holds the address, or kNoBank.
uint32_t BankAt(const std::vector<Bank>& banks, uint32_t address) {
  for (size_t b = 0; b < banks.size(); ++b) {
    for (const BankWindow& w : banks[b].Windows) {
      if (w.Start <= address && address < w.End) return static_cast<uint32_t>(b);
    }
  }
  return kNoBank;
}

// True when every byte of [start, end) lies in a window of the bank (a stretch of no bytes:
// when its start does).
bool InsideBank(const Bank& bank, uint64_t start, uint64_t end) {
  uint64_t at = start;
  for (;;) {
    bool moved = false;
    for (const BankWindow& w : bank.Windows) {
      if (w.Start <= at && at < w.End) {
        at = w.End;
        moved = true;
      }
    }
    if (at >= end && (moved || at > start)) return true;
    if (!moved) return false;
  }
}

}  // namespace

std::vector<DisposeRange> CutAtBanks(const std::vector<DisposeRange>& ranges,
                                     const std::vector<Bank>& banks) {
  if (banks.empty()) return ranges;
  std::vector<DisposeRange> parts;
  std::vector<uint32_t> cuts;
  for (const DisposeRange& range : ranges) {
    if (range.End <= range.Start) {
      parts.push_back(range);
      continue;
    }
    cuts.assign({range.Start, range.End});
    for (const Bank& bank : banks) {
      for (const BankWindow& w : bank.Windows) {
        if (range.Start < w.Start && w.Start < range.End) cuts.push_back(w.Start);
        if (range.Start < w.End && w.End < range.End) cuts.push_back(w.End);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t first_part = parts.size();
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      uint32_t bank = BankAt(banks, cuts[i]);
      // Windows of one bank that touch or overlap make one part.
      if (parts.size() > first_part && parts.back().Bank == bank) {
        parts.back().End = cuts[i + 1];
        continue;
      }
      DisposeRange part = range;
      part.Start = cuts[i];
      part.End = cuts[i + 1];
      part.Bank = bank;
      parts.push_back(part);
    }
  }
  return parts;
}

Status MergeDisposeRanges(Engine& engine, InjectorTables& tables) {
  for (const DisposeRange& range : tables.DisposeRanges) {
    if (range.End < range.Start) {
      engine.Fail(Msg(MessageId::DisposeEndsBeforeStart, range.Start, range.End));
      if (range.Place != kNoPlace) {
        engine.DiagnoseScript(engine.InjectScript(), range.Place,
                              Msg(MessageId::DiagnosticInStatement, "Dispose"));
      }
      return Status::Failed;
    }
  }
  std::vector<DisposeRange> merged = DropSameStart(JoinTouching(tables.DisposeRanges));
  if (ReportOverlap(engine, merged)) return Status::Failed;
  tables.DisposeRanges = CutAtBanks(merged, tables.Banks);
  return Status::Ok;
}

std::vector<size_t> ChooseBestSubset(std::span<const uint32_t> sizes, uint64_t free_space) {
  // A size of 0 only adds a member, a size beyond the free space never fits: neither can be
  // in the answer, and dropping them keeps the order of the others.
  std::vector<size_t> positions;
  std::vector<uint64_t> values;
  uint64_t everything = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] == 0 || sizes[i] > free_space) continue;
    positions.push_back(i);
    values.push_back(sizes[i]);
    everything += sizes[i];
  }
  if (everything <= free_space) return positions;

  // Meet in the middle: the first half's positions come before the second half's, so a
  // whole subset is ordered by (total, fewer members, first half's key, second half's key),
  // and for each subset of the first half the best completion is the best way to reach the
  // largest total of the second half that still fits.
  size_t first_count = values.size() / 2;
  size_t second_count = values.size() - first_count;
  std::span<const uint64_t> all(values);
  std::vector<HalfSubset> first = BestByTotal(all.first(first_count), free_space);
  std::vector<HalfSubset> second = BestByTotal(all.subspan(first_count), free_space);

  uint64_t best_total = 0;
  uint32_t best_members = 0;
  uint64_t best_key = 0;
  size_t fitting = second.size();  // second[0 .. fitting) fit beside the current first subset
  for (const HalfSubset& f : first) {
    uint64_t room = free_space - f.Total;
    while (second[fitting - 1].Total > room) --fitting;  // second[0] is empty and always fits
    const HalfSubset& rest = second[fitting - 1];
    uint64_t total = f.Total + rest.Total;
    uint32_t members = f.Members + rest.Members;
    uint64_t key = (uint64_t{f.Key} << second_count) | rest.Key;
    if (total == 0) continue;
    bool better = total > best_total ||
                  (total == best_total &&
                   (members < best_members || (members == best_members && key > best_key)));
    if (better) {
      best_total = total;
      best_members = members;
      best_key = key;
    }
  }

  std::vector<size_t> chosen;
  for (size_t i = 0; i < values.size(); ++i) {
    if ((best_key >> (values.size() - 1 - i)) & 1u) chosen.push_back(positions[i]);
  }
  return chosen;
}

std::vector<size_t> ChooseBestSubsetByEnumeration(std::span<const uint32_t> sizes,
                                                  uint64_t free_space) {
  size_t count = sizes.size();
  uint64_t best_total = 0;
  std::vector<size_t> best;
  std::vector<size_t> members;
  for (size_t k = 1; k <= count; ++k) {
    members.resize(k);
    std::iota(members.begin(), members.end(), size_t{0});
    for (;;) {
      uint64_t total = 0;
      bool fits = true;
      for (size_t m : members) {
        total += sizes[m];
        if (total > free_space) {
          fits = false;
          break;
        }
      }
      if (fits && total > best_total) {
        best_total = total;
        best = members;
      }
      // The next subset of k members in lexicographic order.
      size_t i = k;
      while (i > 0 && members[i - 1] == count - k + (i - 1)) --i;
      if (i == 0) break;
      ++members[i - 1];
      for (size_t j = i; j < k; ++j) members[j] = members[j - 1] + 1;
    }
  }
  return best;
}

Placement PlaceSegments(InjectorTables& tables) {
  return PlaceSegments(tables, &ChooseBestSubset);
}

Placement PlaceSegments(InjectorTables& tables, SubsetChooser choose) {
  Placement placement;
  std::vector<Segment>& segments = tables.Segments;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    if (segment.Dest == kFloating) continue;
    uint64_t end = uint64_t{segment.Dest} + segment.Size;
    tables.FileEnd = std::max(tables.FileEnd, end);
    // With a "MaxSize" the whole image must keep within it; without one only the bytes the
    // segments reach must keep 32-bit offsets (an image loaded past 4 GiB keeps its tail).
    bool too_large = HasLimit(tables) ? tables.FileEnd > tables.FileSizeLimit : end > kLargestImage;
    if (too_large) return Fail(placement, tables, PlacementFailure::FixedSegments, i, end);
    placement.Fixed.push_back(static_cast<uint32_t>(i));
  }
  placement.FixedOverlaps = FixedOverlaps(IndexFixed(segments, placement.Fixed));
  std::vector<bool> floating(segments.size(), false);
  for (size_t i = 0; i < segments.size(); ++i) floating[i] = segments[i].Dest == kFloating;

  // A fixed segment of a bank must lie in the bank's windows: its InBank says where it belongs.
  for (uint32_t i : placement.Fixed) {
    const Segment& segment = segments[i];
    if (segment.Bank >= tables.Banks.size()) continue;
    if (!InsideBank(tables.Banks[segment.Bank], segment.Dest,
                    uint64_t{segment.Dest} + segment.Size)) {
      placement.Fixed.clear();
      placement.FixedOverlaps.clear();
      return Fail(placement, tables, PlacementFailure::OutsideBank, i);
    }
  }

  // The floating segments in table order, one list for each bank and one for the segments of
  // no bank (the last), as lists that placed segments leave in O(1).
  size_t bank_count = tables.Banks.size();
  std::vector<uint32_t> first_floating(bank_count + 1, kNoFloating);
  std::vector<uint32_t> next_floating(segments.size(), kNoFloating);
  for (size_t i = segments.size(); i-- > 0;) {
    if (segments[i].Dest != kFloating) continue;
    size_t list = segments[i].Bank < bank_count ? segments[i].Bank : bank_count;
    next_floating[i] = first_floating[list];
    first_floating[list] = static_cast<uint32_t>(i);
  }

  std::vector<uint32_t> candidates;
  std::vector<uint32_t*> links;  // the link that leads to each candidate
  std::vector<uint32_t> sizes;
  // Fills range d from a list by the best-fit search; the segment that took the image past
  // its limit, or kNoSegment.
  auto fill_range = [&](size_t d, uint32_t& first) -> uint32_t {
    DisposeRange& range = tables.DisposeRanges[d];
    RangeFill& fill = placement.Ranges[d];
    for (;;) {
      candidates.clear();
      links.clear();
      sizes.clear();
      for (uint32_t* link = &first; *link != kNoFloating && candidates.size() < kCandidates;
           link = &next_floating[*link]) {
        candidates.push_back(*link);
        links.push_back(link);
        sizes.push_back(segments[*link].Size);
      }
      uint32_t free_space = range.End > range.Start ? range.End - range.Start : 0;
      std::vector<size_t> chosen = choose(sizes, free_space);
      for (size_t position : chosen) {
        uint32_t index = candidates[position];
        Segment& segment = segments[index];
        segment.Dest = range.Start;
        range.Start += segment.Size;
        fill.Segments.push_back(index);

        // A range may reach past the image end: the image grows to hold what is put there.
        if (CoverSegment(tables, segment)) return index;
      }
      // Unlinked from the last, so each link still leads to its candidate when it is used.
      for (auto position = chosen.rbegin(); position != chosen.rend(); ++position) {
        *links[*position] = next_floating[candidates[*position]];
      }
      if (chosen.size() != kCandidates) return kNoSegment;
    }
  };
  // The report ends with the range that failed; the ranges before it are as far as they got.
  auto fail_in = [&](size_t d, uint32_t index) -> Placement& {
    for (size_t e = 0; e < d; ++e) {
      placement.Ranges[e].Unused = tables.DisposeRanges[e];
      placement.Ranges[e].Complete = true;
    }
    placement.Ranges.resize(d + 1);
    return Fail(placement, tables, PlacementFailure::Overflow, index);
  };

  size_t range_count = tables.DisposeRanges.size();
  placement.Ranges.reserve(range_count);
  auto begin_fill = [&](size_t d) {
    RangeFill& fill = placement.Ranges.emplace_back();
    fill.Range = static_cast<uint32_t>(d);
    fill.Free = tables.DisposeRanges[d];
  };
  if (bank_count != 0) {
    // A bank's segments can go nowhere else: they are placed first, each bank only into its
    // own ranges; a range of a bank keeps what they leave for the segments of no bank.
    for (size_t d = 0; d < range_count; ++d) begin_fill(d);
    for (size_t d = 0; d < range_count; ++d) {
      uint32_t bank = tables.DisposeRanges[d].Bank;
      if (bank >= bank_count) continue;
      uint32_t over = fill_range(d, first_floating[bank]);
      if (over != kNoSegment) return fail_in(d, over);
    }
    for (size_t b = 0; b < bank_count; ++b) {
      // A segment of no bytes (never chosen by the search) still has an address its pointers
      // must reach: the first free byte left in its bank.
      for (uint32_t* link = &first_floating[b]; *link != kNoFloating;) {
        uint32_t index = *link;
        size_t d = 0;
        while (d < range_count && (tables.DisposeRanges[d].Bank != b ||
                                   tables.DisposeRanges[d].End <= tables.DisposeRanges[d].Start)) {
          ++d;
        }
        if (segments[index].Size != 0 || d == range_count) {
          link = &next_floating[index];
          continue;
        }
        segments[index].Dest = tables.DisposeRanges[d].Start;
        placement.Ranges[d].Segments.push_back(index);
        *link = next_floating[index];
      }
      if (first_floating[b] == kNoFloating) continue;
      placement.Ranges.clear();
      return Fail(placement, tables, PlacementFailure::BankFull, first_floating[b]);
    }
  }
  for (size_t d = 0; d < range_count; ++d) {
    if (bank_count == 0) begin_fill(d);
    uint32_t over = fill_range(d, first_floating[bank_count]);
    if (over != kNoSegment) return fail_in(d, over);
    placement.Ranges[d].Unused = tables.DisposeRanges[d];
    placement.Ranges[d].Complete = true;
  }

  placement.ReachedEnd = true;
  placement.EndBeforeAppend = tables.FileEnd;
  for (uint32_t index = first_floating[bank_count]; index != kNoFloating;
       index = next_floating[index]) {
    // A segment's offset is 32-bit: nothing can start past that.
    if (tables.FileEnd > kLargestImage) {
      return Fail(placement, tables, PlacementFailure::Overflow, index);
    }
    Segment& segment = segments[index];
    segment.Dest = static_cast<uint32_t>(tables.FileEnd);
    tables.FileEnd += segment.Size;
    placement.Appended.push_back(index);
    if (tables.FileEnd > tables.FileSizeLimit) {
      return Fail(placement, tables, PlacementFailure::Overflow, index);
    }
  }
  placement.FileEnd = tables.FileEnd;
  placement.FloatingOverFixed = FloatingOverFixed(segments, placement.Fixed, floating);
  return placement;
}

}  // namespace varnoke
