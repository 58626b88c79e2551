#include "engine/injector.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/file_image.h"
#include "engine/host.h"
#include "engine/injector_passes.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/planner.h"
#include "engine/report.h"

namespace varnoke {
namespace {

constexpr uint64_t kImageLimit = uint64_t{1} << 32;  // no offset of the image needs more bits

// The end the image must reach to hold every segment. A segment left beyond FileEnd (a free
// range that reaches past the end of the image) takes the image with it, within the limits.
bool CoverSegments(Host& host, InjectorTables& tables) {
  uint64_t end = tables.FileEnd;
  for (const Segment& seg : tables.Segments) {
    end = std::max(end, uint64_t{seg.Dest} + seg.Size);
  }
  if (end > tables.FileEnd && (end > tables.FileSizeLimit || end > kImageLimit)) {
    ReportUnableToFit(host, end, tables.FileSizeLimit);
    return false;
  }
  tables.FileEnd = end;
  return true;
}

// Writes the whole image to a new file that replaces the target only once it is complete.
bool WriteImage(Host& host, FileImage& image, const std::string& target_path) {
  std::unique_ptr<OutputFile> out = host.CreateOutput(target_path);
  return out && image.WriteTo(*out, 0, image.Size()) && out->Commit();
}

}  // namespace

bool RunInjector(Engine& engine, ScriptBuffer& inject_script, FileImage& image,
                 const std::string& target_path) {
  Host& host = engine.host();
  InjectorTables& tables = engine.Tables;

  ResetInjector(tables);
  if (CountingPass(host, tables, inject_script)) return true;
  AllocateTables(tables);
  if (DeclarationPass(host, tables, inject_script)) return true;
  if (!MergeDisposeRanges(host, tables)) return true;
  IncludeLog includes;
  if (SizingPass(host, tables, inject_script, includes)) return true;
  tables.FileEnd = image.Size();
  if (CheckSegmentLimits(host, tables)) return true;
  PlacementReport report;
  if (PlaceSegments(host, tables, report)) return true;
  ResolveLabels(tables);
  if (EmissionPass(host, tables, inject_script, includes)) return true;  // tables reset
  if (!CoverSegments(host, tables)) {
    ResetInjector(tables);
    return true;
  }

  image.Grow(tables.FileEnd);
  for (Segment& seg : tables.Segments) image.Patch(seg.Dest, std::move(seg.Data));
  bool written = WriteImage(host, image, target_path);
  ResetInjector(tables);
  if (!written) {
    // The image's unpatched bytes are read from the loaded file while it is written.
    if (!image.SourceUnchanged()) {
      OutputLine(host, Format(msg::kLoadedFileChanged, image.Path().c_str()));
      return true;
    }
    OutputLine(host, Format(msg::kCantWriteFile, target_path.c_str()));
    OutputLine(host, msg::kDiskMayBeFull);
    return true;
  }
  return false;
}

}  // namespace varnoke
