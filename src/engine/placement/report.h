// The placement report "Report.txt": where every segment went, the free space left in each
// dispose range and at the end of the image, and the address of every label.
#pragma once

#include <string>

#include "engine/placement/planner.h"
#include "engine/status.h"

namespace varnoke {

class Engine;
struct PlacementPicture;

inline constexpr const char kReportFileName[] = "Report.txt";

// The report's text for a placement and the tables it left. After a placement that failed on
// the way the text goes as far as placement got; after one that worked it ends with every
// segment and the address of each of its labels, then, when the script has banks, a section on
// each bank.
std::string ReportText(const Placement& placement, const InjectorTables& tables);

// Writes the report into the engine's working folder (a new file, renamed over the old
// report). Failed (after the two "Can't write file" lines) when it can't be written.
Status WriteReport(Engine& engine, const std::string& text);

// Writes the placement's picture as "Report.svg" into the working folder, as the report is
// written. Failed (after the two "Can't write file" lines) when it can't be written.
Status WriteMap(Engine& engine, const PlacementPicture& picture);

// Places the floating segments (see PlaceSegments) and writes the report, and with
// EngineOptions::Map its map (see WriteMap), which then also goes to the front end's ShowPlacement.
// Fails after "Unable to fit data." and its size line, placed at the StartSeg of the segment that
// does not fit, when a segment does not fit (with no report at all when even the fixed segments
// don't, so the old one stays), or when the report can't be written. A segment of a bank that
// fits none of its bank's ranges, or a fixed one outside its bank, fails with its own line and
// no report. Warns first of a free range past the image end whose unused space an appended
// segment lies on.
Status PlaceAndReport(Engine& engine, InjectorTables& tables,
                      SubsetChooser choose = &ChooseBestSubset);

}  // namespace varnoke
