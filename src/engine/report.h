// The placement report "Report.txt": where every segment went, the free space left in each
// dispose range and at the end of the image, and the address of every label.
#pragma once

#include <cstdint>
#include <string>

namespace varnoke {

class Host;
struct InjectorTables;

inline constexpr const char kReportFileName[] = "Report.txt";

// Collects the report's lines as placement goes on; each call reads the tables as they stand.
// The file is written (to a new file, renamed over the old report) by Finish or Abandon.
class PlacementReport {
 public:
  void BeginReport(const InjectorTables& tables);
  void ReportDisposeRange(const InjectorTables& tables, uint32_t range);
  void ReportPlacedSegment(const InjectorTables& tables, uint32_t segment);
  void ReportUnusedSpace(const InjectorTables& tables, uint32_t range);
  void ReportFileEnd(const InjectorTables& tables);
  // Adds the remaining line and the segment-and-label section, then writes the file into the
  // working directory. False (after the two "Can't write file" lines) when it can't be written.
  bool FinishReport(Host& host, const InjectorTables& tables);
  // Writes the file as far as it got. False when it can't be written (after the two lines).
  bool AbandonReport(Host& host);

  // The report's text so far.
  const std::string& Text() const { return text_; }

 private:
  bool Write(Host& host);
  std::string text_;
};

}  // namespace varnoke
