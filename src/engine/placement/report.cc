#include "engine/placement/report.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/inject/injector_tables.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/placement/placement_map.h"
#include "engine/placement/placement_svg.h"
#include "engine/placement/planner.h"
#include "engine/platform.h"

namespace varnoke {

namespace {

constexpr char kFixedHead[] = "Fixed Segments:\n\n";
constexpr char kFloatingHead[] = "\n\nFloating Segments:\n";
constexpr char kPlacementHead[] = "\n\nSegment\\Label Placement\n\n";
constexpr char kSegmentLine[] = "*Segment %03X - %s: Offset $%X  Size $%X\n";
constexpr char kUnnamedSegmentLine[] = "*Segment %03X - *Unnamed*: Offset $%X  Size $%X\n";
constexpr char kPlacedIndent[] = " ";
constexpr char kRangeLine[] = "\n*Dispose %03X: Offset $%X  End $%X  Size $%X\n";
constexpr char kUnusedLine[] = " *Unused Space: Offset $%X  Size $%X\n";
// The image end is 64-bit: an image loaded past 4 GiB is shown as it is.
constexpr char kFileEndLine[] = "\n*File End: Offset $%llX  Size $%X\n";
constexpr char kFileEndNoLimitLine[] = "\n*File End: Offset $%llX  Size *No Limit*\n";
constexpr char kRemainingLine[] = " *Remaining Available Space: Offset $%llX  Size $%X\n";
constexpr char kRemainingNoLimitLine[] =
    " *Remaining Available Space: Offset $%llX  Size *Unlimited*\n";
constexpr char kLabelLine[] = " %s: $%X\n";
constexpr char kBlockEnd[] = "\n";

std::string SegmentLine(const InjectorTables& tables, uint32_t index) {
  const Segment& segment = tables.Segments[index];
  if (segment.Name.empty()) {
    return Format(kUnnamedSegmentLine, index, segment.Dest, segment.Size);
  }
  return Format(kSegmentLine, index, segment.Name.c_str(), segment.Dest, segment.Size);
}

// What is left under the limit at an image end, as an unsigned 32-bit difference.
uint32_t SpaceLeft(const InjectorTables& tables, uint64_t file_end) {
  return static_cast<uint32_t>(tables.FileSizeLimit - file_end);
}

bool HasNoLimit(const InjectorTables& tables) {
  return tables.FileSizeLimit == kNoLimit;
}

// The banks after the report's own lines: each bank's windows, its free ranges (numbered as
// the report numbers them), the segments of the bank placed there and how much is left.
std::string BanksText(const Placement& placement, const InjectorTables& tables) {
  std::string text = std::string(kBlockEnd) + msg::kReportBanksHead;
  for (size_t b = 0; b < tables.Banks.size(); ++b) {
    const Bank& bank = tables.Banks[b];
    uint64_t size = 0;
    uint64_t used = 0;
    uint64_t shared = 0;
    std::vector<const RangeFill*> fills;
    for (const RangeFill& fill : placement.Ranges) {
      if (fill.Free.Bank != b) continue;
      fills.push_back(&fill);
      size += fill.Free.End - fill.Free.Start;
      for (uint32_t index : fill.Segments) {
        const Segment& segment = tables.Segments[index];
        (segment.Bank == b ? used : shared) += segment.Size;
      }
    }
    text += Format(msg::kReportBankLine, bank.Name.c_str(), static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(used),
                   static_cast<unsigned long long>(size - used - shared));
    for (const BankWindow& window : bank.Windows) {
      text += Format(msg::kReportBankWindow, window.Start, window.End);
    }
    for (const RangeFill* fill : fills) {
      text += Format(msg::kReportBankRange, fill->Range, fill->Free.Start, fill->Free.End,
                     fill->Free.End - fill->Free.Start);
    }
    for (const RangeFill* fill : fills) {
      for (uint32_t index : fill->Segments) {
        const Segment& segment = tables.Segments[index];
        if (segment.Bank != b) continue;
        text += segment.Name.empty()
                    ? Format(msg::kReportBankUnnamedSegment, index, segment.Dest, segment.Size)
                    : Format(msg::kReportBankSegment, index, segment.Name.c_str(), segment.Dest,
                             segment.Size);
      }
    }
    // A fixed segment of the bank lies in one of its windows, not in its free ranges.
    for (uint32_t index : placement.Fixed) {
      const Segment& segment = tables.Segments[index];
      if (segment.Bank != b) continue;
      text += segment.Name.empty()
                  ? Format(msg::kReportBankUnnamedSegment, index, segment.Dest, segment.Size)
                  : Format(msg::kReportBankSegment, index, segment.Name.c_str(), segment.Dest,
                           segment.Size);
    }
    if (shared != 0) {
      text += Format(msg::kReportBankShared, static_cast<unsigned long long>(shared));
    }
    text += kBlockEnd;
  }
  return text;
}

}  // namespace

std::string ReportText(const Placement& placement, const InjectorTables& tables) {
  std::string text = kFixedHead;
  for (uint32_t index : placement.Fixed) text += SegmentLine(tables, index);
  text += kFloatingHead;
  for (const RangeFill& fill : placement.Ranges) {
    text += Format(kRangeLine, fill.Range, fill.Free.Start, fill.Free.End,
                   fill.Free.End - fill.Free.Start);
    for (uint32_t index : fill.Segments) text += kPlacedIndent + SegmentLine(tables, index);
    if (!fill.Complete) return text;
    text += Format(kUnusedLine, fill.Unused.Start, fill.Unused.End - fill.Unused.Start);
  }
  if (!placement.ReachedEnd) return text;

  auto end_before = static_cast<unsigned long long>(placement.EndBeforeAppend);
  if (HasNoLimit(tables)) {
    text += Format(kFileEndNoLimitLine, end_before);
  } else {
    text += Format(kFileEndLine, end_before, SpaceLeft(tables, placement.EndBeforeAppend));
  }
  for (uint32_t index : placement.Appended) text += kPlacedIndent + SegmentLine(tables, index);
  if (placement.Failure != PlacementFailure::None) return text;

  auto end = static_cast<unsigned long long>(placement.FileEnd);
  if (HasNoLimit(tables)) {
    text += Format(kRemainingNoLimitLine, end);
  } else {
    text += Format(kRemainingLine, end, SpaceLeft(tables, placement.FileEnd));
  }
  text += kPlacementHead;

  // The labels of each segment, in table order, gathered in one pass over the labels.
  size_t segment_count = tables.Segments.size();
  std::vector<std::vector<uint32_t>> labels_of(segment_count);
  for (size_t i = 0; i < tables.Labels.size(); ++i) {
    uint32_t segment = tables.Labels[i].Segment;
    if (segment < segment_count) labels_of[segment].push_back(static_cast<uint32_t>(i));
  }
  for (size_t s = 0; s < segment_count; ++s) {
    const Segment& segment = tables.Segments[s];
    text += SegmentLine(tables, static_cast<uint32_t>(s));
    for (uint32_t l : labels_of[s]) {
      const LabelEntry& label = tables.Labels[l];
      // The automatic label, and any other bearing the segment's name, says nothing new.
      if (label.Name == segment.Name) continue;
      text += Format(kLabelLine, label.Name.c_str(), segment.Dest + label.Address);
    }
    text += kBlockEnd;
  }
  if (!tables.Banks.empty()) text += BanksText(placement, tables);
  return text;
}

namespace {

// A file of the working folder, written as a new file renamed over the old one.
Status WriteWorkingFile(Engine& engine, const char* name, const std::string& text) {
  std::unique_ptr<OutputFile> out = engine.platform().CreateOutput(engine.Absolute(name));
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (out && !Failed(out->Write(bytes)) && !Failed(out->Commit())) return Status::Ok;
  ReportCantWrite(engine, name);
  return Status::Failed;
}

// The report, and with EngineOptions::Map its picture beside it and in the front end. Both are made
// before either is written: a stop asked for meanwhile leaves the old ones as they were.
Status WriteReportAndMap(Engine& engine, const Placement& placement, const InjectorTables& tables) {
  std::string text = ReportText(placement, tables);
  std::optional<PlacementPicture> picture;
  if (engine.options().Map) picture = MakePlacementPicture(placement, tables);
  if (Failed(engine.CheckStop())) return Status::Failed;
  if (Failed(WriteReport(engine, text))) return Status::Failed;
  if (!picture) return Status::Ok;
  Status written = WriteMap(engine, *picture);
  engine.front().ShowPlacement(*picture);
  return written;
}

}  // namespace

Status WriteReport(Engine& engine, const std::string& text) {
  return WriteWorkingFile(engine, kReportFileName, text);
}

Status WriteMap(Engine& engine, const PlacementPicture& picture) {
  return WriteWorkingFile(engine, kMapFileName, PlacementSvg(picture));
}

// "segment <n> "<name>" at $<start> - $<end>", the end exclusive, for the placement messages.
std::string SegmentAt(const InjectorTables& tables, uint32_t index) {
  const Segment& seg = tables.Segments[index];
  return Format(msg::kSegmentAt, index, seg.Name.c_str(), seg.Dest,
                static_cast<unsigned long long>(uint64_t{seg.Dest} + seg.Size));
}

namespace {

// A free range that reaches past the image end is left with unused space there, where the
// segments appended at the end are put too: the report lists that space as unused although
// an appended segment lies on it. Warned once a range, at its Dispose statement.
void WarnOfAppendedOverRanges(Engine& engine, const Placement& placement,
                              const InjectorTables& tables) {
  for (const RangeFill& fill : placement.Ranges) {
    if (!fill.Complete || fill.Unused.End <= fill.Unused.Start) continue;
    for (uint32_t index : placement.Appended) {
      const Segment& seg = tables.Segments[index];
      if (seg.Size == 0 || seg.Dest >= fill.Unused.End ||
          uint64_t{seg.Dest} + seg.Size <= fill.Unused.Start) {
        continue;
      }
      Message text = Msg(MessageId::WarnAppendedOverDispose, fill.Free.Start, fill.Free.End,
                         static_cast<unsigned long long>(placement.EndBeforeAppend),
                         SegmentAt(tables, index), seg.Dest);
      if (fill.Free.Place == kNoPlace) {
        engine.Warn(std::move(text));
      } else {
        engine.WarnScript(engine.InjectScript(), fill.Free.Place, std::move(text));
      }
      break;
    }
  }
}

// A warning about two segments, at the StartSeg of the one later in the script (whose bytes
// win), or with no place when that is not known.
void WarnAtLater(Engine& engine, const InjectorTables& tables, const SegmentClash& clash,
                 Message text) {
  const Segment& later = tables.Segments[std::max(clash.First, clash.Second)];
  if (later.Place == kNoPlace) {
    engine.Warn(std::move(text));
  } else {
    engine.WarnScript(engine.InjectScript(), later.Place, std::move(text));
  }
}

// A segment that does not go into its bank: nothing is reported or written, so that no report
// shows a placement the run did not make.
void ReportBankFailure(Engine& engine, const InjectorTables& tables, const Placement& placement) {
  uint32_t index = placement.FailedSegment;
  const Segment& segment = tables.Segments[index];
  const std::string& bank = tables.Banks[segment.Bank].Name;
  if (placement.Failure == PlacementFailure::OutsideBank) {
    engine.Fail(Msg(MessageId::BankFixedOutside, SegmentAt(tables, index), bank));
    if (segment.BankPlace != kNoPlace) {
      engine.DiagnoseScript(engine.InjectScript(), segment.BankPlace,
                            Msg(MessageId::DiagnosticInStatement, "InBank"));
    }
    return;
  }
  uint32_t largest = 0;
  for (const DisposeRange& range : tables.DisposeRanges) {
    if (range.Bank == segment.Bank && range.End > range.Start) {
      largest = std::max(largest, range.End - range.Start);
    }
  }
  engine.Fail(segment.Name.empty()
                  ? Msg(MessageId::BankFullUnnamed, index, segment.Size, bank, largest)
                  : Msg(MessageId::BankFull, index, segment.Name, segment.Size, bank, largest));
  PlaceAtSegment(engine, tables, index);
}

}  // namespace

Status PlaceAndReport(Engine& engine, InjectorTables& tables, SubsetChooser choose) {
  Placement placement = PlaceSegments(tables, choose);
  WarnOfAppendedOverRanges(engine, placement, tables);
  for (const SegmentClash& clash : placement.FixedOverlaps) {
    WarnAtLater(engine, tables, clash,
                Msg(MessageId::FixedSegmentsOverlap, SegmentAt(tables, clash.First),
                    SegmentAt(tables, clash.Second)));
  }
  for (const SegmentClash& clash : placement.FloatingOverFixed) {
    WarnAtLater(engine, tables, clash,
                Msg(MessageId::FloatingOverFixed, SegmentAt(tables, clash.Second),
                    SegmentAt(tables, clash.First)));
  }
  // In strict mode a segment laid over another stops the run before anything is written.
  if (engine.TakeStrictFailure()) return Status::Failed;
  // A stop asked for while the segments were placed ends the run without another word.
  if (Failed(engine.CheckStop())) return Status::Failed;
  if (placement.Failure == PlacementFailure::None) {
    return WriteReportAndMap(engine, placement, tables);
  }
  if (placement.Failure == PlacementFailure::BankFull ||
      placement.Failure == PlacementFailure::OutsideBank) {
    ReportBankFailure(engine, tables, placement);
    return Status::Failed;
  }
  ReportUnableToFit(engine, placement.FileEnd, tables.FileSizeLimit);
  PlaceAtSegment(engine, tables, placement.FailedSegment);
  if (placement.Failure == PlacementFailure::Overflow) {
    // The run fails anyway; a report or map that can't be written has said so.
    [[maybe_unused]] Status written = WriteReportAndMap(engine, placement, tables);
  }
  return Status::Failed;
}

}  // namespace varnoke
