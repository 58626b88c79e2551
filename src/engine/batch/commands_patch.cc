// MakePatch and ApplyPatch: IPS and BPS patches between an original and a modified file.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch/commands.h"
#include "engine/batch/patch_run.h"
#include "engine/batch/path_resolve.h"
#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/patch/patch_bps.h"
#include "engine/patch/patch_diff.h"
#include "engine/patch/patch_ips.h"
#include "engine/paths.h"
#include "engine/platform.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

enum class PatchFormat { None, Ips, Bps };

// The format a patch file's name asks for: its ending, in any case.
PatchFormat FormatOfName(const std::string& path) {
  if (path.size() < 4) return PatchFormat::None;
  std::string ending = FoldedCase(std::string_view(path).substr(path.size() - 4));
  if (ending == ".ips") return PatchFormat::Ips;
  if (ending == ".bps") return PatchFormat::Bps;
  return PatchFormat::None;
}

// One input of a patch command, opened.
struct PatchInput {
  std::string Path;  // as the script named it, resolved
  std::unique_ptr<InputFile> File;
};

// Reads a file operand and resolves it against base.
Status ReadFileOperand(Engine& engine, BatchState& batch, const std::string& base,
                       std::string& path, TokenKind* kind = nullptr) {
  std::string operand;
  if (Failed(ReadFileName(engine, batch, operand, kind))) return Status::Failed;
  return ResolveOperand(engine, batch, operand, base, path);
}

// Opens an input; a missing one stops the batch as Copy's does.
Status OpenPatchInput(Engine& engine, PatchInput& input) {
  input.File = OpenInputFile(engine, input.Path);
  if (input.File) return Status::Ok;
  engine.Fail(Msg(MessageId::CantFindFileCopy, input.Path), engine.Unreadable(input.Path));
  return Status::Failed;
}

// The files a patch command works on, for its messages.
struct PatchFiles {
  PatchInput* Patch = nullptr;  // ApplyPatch's patch
  PatchInput* Original = nullptr;
  PatchInput* Modified = nullptr;  // MakePatch's modified file
  std::string Target;              // the output
  std::string TargetFullPath;      // the full path of the file it goes to
  const BpsPlan* Bps = nullptr;    // ApplyPatch's checked BPS patch, for the sizes it gives
};

// Writes the message of an outcome other than Done; always Failed.
Status ReportOutcome(Engine& engine, PatchOutcome outcome, const PatchFiles& files) {
  const char* patch = files.Patch ? files.Patch->Path.c_str() : files.Target.c_str();
  switch (outcome) {
    case PatchOutcome::Done:
    case PatchOutcome::Stopped:
      break;
    case PatchOutcome::OriginalChanged:
      ReportCantRead(engine, files.Original->Path, files.Original->File->ReadError());
      break;
    case PatchOutcome::ModifiedChanged:
      ReportCantRead(engine, files.Modified->Path, files.Modified->File->ReadError());
      break;
    case PatchOutcome::PatchChanged:
      ReportCantRead(engine, files.Patch->Path, files.Patch->File->ReadError());
      break;
    case PatchOutcome::WriteFailed:
      ReportCantWrite(engine, files.Target);
      break;
    case PatchOutcome::TooLargeForIps:
      engine.Fail(Msg(MessageId::PatchTooLargeForIps, files.Target));
      break;
    case PatchOutcome::Damaged:
      engine.Fail(Msg(MessageId::PatchDamaged, patch));
      break;
    case PatchOutcome::SizeDisagrees:
      engine.Fail(
          Msg(MessageId::PatchSizeDisagrees, patch, files.Bps->TargetSize, files.Bps->ActionsSize));
      break;
    case PatchOutcome::WrongSource:
      engine.Fail(Msg(MessageId::PatchWrongSource, patch, files.Original->Path));
      break;
    case PatchOutcome::WrongResult:
      engine.Fail(Msg(MessageId::PatchWrongResult, patch));
      break;
  }
  return Status::Failed;
}

// Commits the output of work that went through, after checking that its inputs stayed as
// they were read and still stand where the script named them; anything else drops it.
Status FinishPatch(Engine& engine, OutputFile& out, PatchOutcome outcome, WorkProgress& progress,
                   const PatchFiles& files) {
  if (outcome != PatchOutcome::Done) return ReportOutcome(engine, outcome, files);
  for (PatchInput* input : {files.Patch, files.Original, files.Modified}) {
    if (!input) continue;
    if (!input->File->Unchanged()) {
      engine.Fail(Msg(MessageId::LoadedFileChanged, input->Path));
      return Status::Failed;
    }
    if (Failed(engine.CheckStillNamesSource(files.Target, engine.Absolute(input->Path), input->Path,
                                            input->File->Identity()))) {
      return Status::Failed;
    }
  }
  if (Failed(engine.CommitOutput(out, files.TargetFullPath))) {
    if (engine.Stopped() || engine.StrictFailurePending()) return Status::Failed;
    return ReportOutcome(engine, PatchOutcome::WriteFailed, files);
  }
  engine.NoteWritten(files.Target, engine.Absolute(files.Original->Path));
  progress.Finish();
  return Status::Ok;
}

// The patch's format from its first bytes: Done, or PatchChanged when they can't be read.
PatchOutcome FormatOfPatch(InputFile& patch, PatchFormat& format) {
  format = PatchFormat::None;
  uint8_t start[sizeof kIpsHeader] = {};
  size_t length = static_cast<size_t>(std::min<uint64_t>(patch.Size(), sizeof start));
  if (Failed(patch.ReadAt(0, std::span<uint8_t>(start, length)))) return PatchOutcome::PatchChanged;
  std::span<const uint8_t> bytes(start, length);
  if (IsIpsPatch(bytes)) format = PatchFormat::Ips;
  if (IsBpsPatch(bytes)) format = PatchFormat::Bps;
  return PatchOutcome::Done;
}

}  // namespace

Status CmdMakePatch(Engine& engine, BatchState& batch) {
  std::string original, modified, target, metadata;
  TokenKind kind = TokenKind::LastToken;
  if (Failed(ReadFileOperand(engine, batch, batch.SrcBase, original)) ||
      Failed(ReadFileOperand(engine, batch, batch.SrcBase, modified)) ||
      Failed(ReadFileOperand(engine, batch, batch.DestBase, target, &kind))) {
    return Status::Failed;
  }
  // A fourth operand on the same line names the metadata file.
  if (!EndsStatement(kind) &&
      Failed(ReadFileOperand(engine, batch, batch.SrcBase, metadata, &kind))) {
    return Status::Failed;
  }
  batch.TargetPath = target;
  return MakePatchFiles(engine, original, modified, target, metadata);
}

Status MakePatchFiles(Engine& engine, const std::string& original_path,
                      const std::string& modified_path, const std::string& target,
                      const std::string& metadata_path) {
  PatchInput original{original_path, nullptr}, modified{modified_path, nullptr};
  PatchFiles files{nullptr, &original, &modified, target, {}};
  PatchFormat format = FormatOfName(files.Target);
  if (format == PatchFormat::None) {
    engine.Fail(Msg(MessageId::PatchNameEnding, files.Target));
    return Status::Failed;
  }
  bool ips = format == PatchFormat::Ips;
  if (ips && !metadata_path.empty()) {
    engine.Fail(Msg(MessageId::PatchMetadataInIps, files.Target));
    return Status::Failed;
  }
  if (Failed(OpenPatchInput(engine, original)) || Failed(OpenPatchInput(engine, modified))) {
    return Status::Failed;
  }
  // The metadata is read whole before anything is written: the patch may replace its file.
  std::vector<uint8_t> metadata;
  if (!metadata_path.empty()) {
    PatchInput text{metadata_path, nullptr};
    if (Failed(OpenPatchInput(engine, text))) return Status::Failed;
    metadata.resize(static_cast<size_t>(text.File->Size()));
    if (Failed(text.File->ReadAt(0, metadata))) {
      ReportCantRead(engine, text.Path, text.File->ReadError());
      return Status::Failed;
    }
  }
  std::unique_ptr<OutputFile> out =
      CreateOutputFile(engine, files.Target, kUnknownOutputSize, files.TargetFullPath);
  if (!out) return Status::Failed;
  WorkProgress progress(engine, ScanLength(*original.File, *modified.File, !ips));
  PatchOutcome outcome = ips ? MakeIps(*original.File, *modified.File, *out, progress)
                             : MakeBps(*original.File, *modified.File, *out, progress, metadata);
  return FinishPatch(engine, *out, outcome, progress, files);
}

Status CmdApplyPatch(Engine& engine, BatchState& batch) {
  std::string patch, original, target;
  if (Failed(ReadFileOperand(engine, batch, batch.SrcBase, patch)) ||
      Failed(ReadFileOperand(engine, batch, batch.SrcBase, original)) ||
      Failed(ReadFileOperand(engine, batch, batch.DestBase, target))) {
    return Status::Failed;
  }
  batch.TargetPath = target;
  return ApplyPatchFiles(engine, patch, original, target);
}

Status ApplyPatchFiles(Engine& engine, const std::string& patch_path,
                       const std::string& original_path, const std::string& target) {
  PatchInput patch{patch_path, nullptr}, original{original_path, nullptr};
  PatchFiles files{&patch, &original, nullptr, target, {}};
  if (Failed(OpenPatchInput(engine, patch)) || Failed(OpenPatchInput(engine, original))) {
    return Status::Failed;
  }
  PatchFormat format;
  if (PatchOutcome read = FormatOfPatch(*patch.File, format); read != PatchOutcome::Done) {
    return ReportOutcome(engine, read, files);
  }
  if (format == PatchFormat::None) {
    engine.Fail(Msg(MessageId::PatchUnknownFormat, patch.Path));
    return Status::Failed;
  }

  // The whole patch (and for BPS the original's size) is checked before the output is made.
  IpsPlan ips;
  BpsPlan bps;
  files.Bps = &bps;
  PatchOutcome outcome;
  if (format == PatchFormat::Ips) {
    outcome = CheckIps(*patch.File, original.File->Size(), ips);
  } else {
    WorkProgress check(engine, BpsCheckLength(*patch.File, *original.File));
    outcome = CheckBps(*patch.File, *original.File, check, bps);
  }
  if (outcome != PatchOutcome::Done) return ReportOutcome(engine, outcome, files);

  uint64_t result_size = format == PatchFormat::Ips ? ips.ResultSize : bps.TargetSize;
  // The new file is written beside the old one, which goes only when it is complete: it needs
  // room for all of it.
  std::optional<uint64_t> free = engine.platform().FreeSpace(engine.Absolute(files.Target));
  if (free && result_size > *free) {
    engine.Fail(Msg(MessageId::PatchNoRoom, patch.Path, result_size, *free, files.Target));
    return Status::Failed;
  }
  std::unique_ptr<OutputFile> out =
      CreateOutputFile(engine, files.Target, result_size, files.TargetFullPath);
  if (!out) return Status::Failed;
  if (format == PatchFormat::Ips) {
    WorkProgress progress(engine, IpsApplyLength(ips, *original.File));
    outcome = ApplyIps(*patch.File, *original.File, ips, *out, progress);
    return FinishPatch(engine, *out, outcome, progress, files);
  }
  WorkProgress progress(engine, BpsApplyLength(bps));
  outcome = ApplyBps(*patch.File, *original.File, bps, *out, progress);
  return FinishPatch(engine, *out, outcome, progress, files);
}

}  // namespace varnoke
