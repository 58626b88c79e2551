/*
 * Builds the placement report as one growing string and writes it out in a single go at the end.
 * BeginReport starts the text and lists the fixed segments; the calls made during placement append
 * their lines in the order they come, so the caller's order is the report's order. FinishReport
 * adds the closing sections before writing, while AbandonReport writes just what has been
 * gathered. The tables are passed in anew each time and never kept, so a line shows their state at
 * the moment of its call.
 */
#include "engine/report.h"

#include <span>
#include <vector>

#include "engine/host.h"
#include "engine/injector_tables.h"
#include "engine/messages.h"
#include "engine/output.h"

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

// The number shown is the segment's index in the table, in hex with at least three digits: index
// 10 prints as 00A. The index is not checked here, so it must be a valid one.
std::string SegmentLine(const InjectorTables& tables, uint32_t index) {
  const Segment& segment = tables.Segments[index];
  if (segment.Name.empty()) {
    return Format(kUnnamedSegmentLine, index, segment.Dest, segment.Size);
  }
  return Format(kSegmentLine, index, segment.Name.c_str(), segment.Dest, segment.Size);
}

unsigned long long FileEnd(const InjectorTables& tables) {
  return static_cast<unsigned long long>(tables.FileEnd);
}

// What is left under the limit, as an unsigned 32-bit difference.
uint32_t SpaceLeft(const InjectorTables& tables) {
  return static_cast<uint32_t>(tables.FileSizeLimit - tables.FileEnd);
}

}  // namespace

void PlacementReport::BeginReport(const InjectorTables& tables) {
  // Assigning, not appending, drops the text of an earlier report.
  text_ = kFixedHead;
  for (size_t i = 0; i < tables.Segments.size(); ++i) {
    // Must run before floating segments get their addresses: once Dest is no longer kFloating, a
    // segment would be listed as fixed.
    if (tables.Segments[i].Dest != kFloating)
      text_ += SegmentLine(tables, static_cast<uint32_t>(i));
  }
  text_ += kFloatingHead;
}

void PlacementReport::ReportDisposeRange(const InjectorTables& tables, uint32_t range) {
  const DisposeRange& r = tables.DisposeRanges[range];
  // End is exclusive: Start $100 and End $180 give Size $80.
  text_ += Format(kRangeLine, range, r.Start, r.End, r.End - r.Start);
}

void PlacementReport::ReportPlacedSegment(const InjectorTables& tables, uint32_t segment) {
  text_ += kPlacedIndent;
  text_ += SegmentLine(tables, segment);
}

// Prints the same two fields as ReportDisposeRange, so it differs from that line only as far as
// the tables changed between the two calls.
void PlacementReport::ReportUnusedSpace(const InjectorTables& tables, uint32_t range) {
  const DisposeRange& r = tables.DisposeRanges[range];
  text_ += Format(kUnusedLine, r.Start, r.End - r.Start);
}

void PlacementReport::ReportFileEnd(const InjectorTables& tables) {
  // kNoLimit is a marker, not a size, so it is caught before SpaceLeft subtracts from it. With a
  // limit of $8000 and an end of $7F00, the size shown is $100.
  if (tables.FileSizeLimit == kNoLimit) {
    text_ += Format(kFileEndNoLimitLine, FileEnd(tables));
  } else {
    text_ += Format(kFileEndLine, FileEnd(tables), SpaceLeft(tables));
  }
}

bool PlacementReport::FinishReport(Host& host, const InjectorTables& tables) {
  if (tables.FileSizeLimit == kNoLimit) {
    text_ += Format(kRemainingNoLimitLine, FileEnd(tables));
  } else {
    text_ += Format(kRemainingLine, FileEnd(tables), SpaceLeft(tables));
  }
  text_ += kPlacementHead;

  // The labels of each segment, in table order, gathered in one pass over the labels.
  size_t segment_count = tables.Segments.size();
  std::vector<std::vector<uint32_t>> labels_of(segment_count);
  for (size_t i = 0; i < tables.Labels.size(); ++i) {
    uint32_t segment = tables.Labels[i].Segment;
    // A label whose segment number is outside the table is left out of the report; without the
    // test it would index past labels_of.
    if (segment < segment_count) labels_of[segment].push_back(static_cast<uint32_t>(i));
  }
  for (size_t s = 0; s < segment_count; ++s) {
    const Segment& segment = tables.Segments[s];
    text_ += SegmentLine(tables, static_cast<uint32_t>(s));
    for (uint32_t l : labels_of[s]) {
      const LabelEntry& label = tables.Labels[l];
      // The automatic label, and any other bearing the segment's name, says nothing new.
      if (label.Name == segment.Name) continue;
      // A label's Address counts from the start of its segment: Dest $8000 and Address $20 print
      // as $8020.
      text_ += Format(kLabelLine, label.Name.c_str(), segment.Dest + label.Address);
    }
    text_ += kBlockEnd;
  }
  return Write(host);
}

bool PlacementReport::AbandonReport(Host& host) {
  return Write(host);
}

bool PlacementReport::Write(Host& host) {
  std::unique_ptr<OutputFile> out = host.CreateOutput(kReportFileName);
  // A view of text_, not a copy, so text_ must stay unchanged until the bytes are written.
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text_.data()), text_.size());
  if (out && out->Write(bytes) && out->Commit()) return true;
  OutputLine(host, Format(msg::kCantWriteFile, kReportFileName));
  OutputLine(host, msg::kDiskMayBeFull);
  return false;
}

}  // namespace varnoke
