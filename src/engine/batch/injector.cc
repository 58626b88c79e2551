#include "engine/batch/injector.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/batch/file_image.h"
#include "engine/engine.h"
#include "engine/inject/injector_passes.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/placement/planner.h"
#include "engine/placement/report.h"
#include "engine/platform.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// The end the image must reach to hold every segment. A segment left beyond FileEnd (a free
// range that reaches past the end of the image) takes the image with it, within the limits.
Status CoverSegments(Engine& engine, InjectorTables& tables) {
  uint64_t end = tables.FileEnd;
  uint32_t furthest = kNoSegment;  // the segment that reaches the end
  for (size_t i = 0; i < tables.Segments.size(); ++i) {
    const Segment& seg = tables.Segments[i];
    if (uint64_t{seg.Dest} + seg.Size > end) {
      end = uint64_t{seg.Dest} + seg.Size;
      furthest = static_cast<uint32_t>(i);
    }
  }
  if (end > tables.FileEnd && (end > tables.FileSizeLimit || end > kImageLimit)) {
    ReportUnableToFit(engine, end, tables.FileSizeLimit);
    PlaceAtSegment(engine, tables, furthest);
    return Status::Failed;
  }
  tables.FileEnd = end;
  return Status::Ok;
}

// Writes the whole image to a new file that replaces the target only once it is complete.
// reported: the failure has written its message already; detail: why the target can't be
// made, when that is the failure.
Status WriteImage(Engine& engine, FileImage& image, const std::string& target_path, bool& reported,
                  std::optional<Message>& detail) {
  std::string full_path = engine.OutputPath(engine.Absolute(target_path));
  PlatformReason why;
  std::unique_ptr<OutputFile> out =
      engine.platform().CreateOutput(full_path, kUnknownOutputSize, &why);
  if (!out) {
    detail = Msg(MessageId::DetailFile, engine.Absolute(target_path), std::move(why));
    return Status::Failed;
  }
  WorkProgress progress(engine, image.Size());
  if (Failed(image.WriteTo(*out, 0, image.Size(), &progress))) return Status::Failed;
  // Checked once more after the copy: a change during the last blocks would give a file that
  // never existed. The caller finds which file changed.
  if (!image.SourceUnchanged()) return Status::Failed;
  if (Failed(engine.CheckStillNamesSource(target_path, image.FullPath(), image.Path(),
                                          image.Identity()))) {
    reported = true;
    return Status::Failed;
  }
  if (Failed(engine.CommitOutput(*out, full_path))) return Status::Failed;
  engine.NoteWritten(target_path, image.FullPath());
  progress.Finish();
  return Status::Ok;
}

// The compile and the placement: every pass, with a look at the stop request between two.
Status Compile(Engine& engine, FileImage& image) {
  InjectorTables& tables = engine.Tables();
  ScriptBuffer& script = engine.InjectScript();
  TableCounts counts;
  StatementCache cache;  // the statements as the counting pass read them, for the later passes
  if (Failed(CountingPass(engine, script, counts, &cache))) return Status::Failed;
  AllocateTables(tables, counts);
  if (Failed(engine.CheckStop()) || Failed(DeclarationPass(engine, script, &cache))) {
    return Status::Failed;
  }
  if (Failed(MergeDisposeRanges(engine, tables))) return Status::Failed;
  IncludeLog includes;
  if (Failed(engine.CheckStop()) || Failed(SizingPass(engine, script, includes, &cache))) {
    return Status::Failed;
  }
  tables.FileEnd = image.Size();
  if (Failed(CheckSegmentLimits(engine, tables))) return Status::Failed;
  if (Failed(PlaceAndReport(engine, tables))) return Status::Failed;
  ResolveLabels(tables);
  if (Failed(engine.CheckStop())) return Status::Failed;
  // On failure the tables have been reset.
  if (Failed(EmissionPass(engine, script, includes, &cache))) return Status::Failed;
  if (Failed(CoverSegments(engine, tables))) {
    ResetInjector(tables);
    return Status::Failed;
  }
  return Status::Ok;
}

}  // namespace

Status RunInjector(Engine& engine, FileImage& image, const std::string& target_path) {
  InjectorTables& tables = engine.Tables();
  ResetInjector(tables);
  if (Failed(Compile(engine, image))) return Status::Failed;

  image.Grow(tables.FileEnd);
  for (Segment& seg : tables.Segments) image.PatchPieces(seg.Dest, std::move(seg.Data));
  ResetInjector(tables);
  if (Failed(engine.CheckStop())) return Status::Failed;
  bool reported = false;
  std::optional<Message> detail;
  if (!Failed(WriteImage(engine, image, target_path, reported, detail))) return Status::Ok;
  // The target stays as it was.
  if (engine.Stopped() || engine.StrictFailurePending() || reported) return Status::Failed;
  // The image's unpatched bytes are read from the loaded file while it is written, and the
  // large includes from their files.
  std::string changed;
  PlatformReason reason;
  switch (image.FindChangedFile(&changed, &reason)) {
    case FileImage::ChangedFile::Loaded:
      ReportCantRead(engine, changed, reason);
      return Status::Failed;
    case FileImage::ChangedFile::Include:
      if (reason.Code != ReasonCode::None) {
        engine.Fail(Msg(MessageId::CantReadFile, changed, reason));
      } else {
        engine.Fail(Msg(MessageId::IncludeChanged, changed));
      }
      return Status::Failed;
    case FileImage::ChangedFile::None:
      break;
  }
  ReportCantWrite(engine, target_path, std::move(detail));
  return Status::Failed;
}

}  // namespace varnoke
