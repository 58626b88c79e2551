// LoadFile, Extract, Copy and Extern: the commands that move data between files.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/aligned_block.h"
#include "engine/batch/commands.h"
#include "engine/batch/path_resolve.h"
#include "engine/byte_order.h"
#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/inject/expression.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "engine/platform.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// Bytes that Extract fetches beyond the loaded data: the byte reader's end marker.
constexpr uint8_t kExtractFill = kEndMarker;
// Bytes that Copy fetches beyond the input file: the byte reader's end-of-file value.
constexpr uint8_t kCopyFill = 0xFF;
// Data moves in blocks of this size; a multiple of every group size.
constexpr uint64_t kBlockSize = uint64_t{1} << 18;

// Reads the order word if the output-file operand did not end the statement. group becomes
// 1 (a straight copy), 2 or 4. An unknown word stops the batch before any file is touched.
Status ReadOrderWord(Engine& engine, BatchState& batch, TokenKind output_kind, unsigned& group) {
  group = 1;
  if (EndsStatement(output_kind)) return Status::Ok;
  std::string word;
  if (Failed(ReadOperand(engine, batch, word))) return Status::Failed;
  group = OrderWordGroup(word);
  if (group != 0) return Status::Ok;
  engine.Fail(Msg(MessageId::UnknownOrderWord, word));
  return Status::Failed;
}

// Why moving the data failed: the source could not be read as it was, the output failed, or
// the user asked for a stop (its message is written).
enum class MoveResult { Done, SourceChanged, WriteFailed, Stopped };

// Writes length bytes of fill.
MoveResult WriteFill(OutputFile& out, uint64_t length, uint8_t fill, WorkProgress& progress) {
  if (length == 0) return MoveResult::Done;
  AlignedBlock block(static_cast<size_t>(std::min({length, kBlockSize, progress.Block()})));
  std::memset(block.data(), fill, block.size());
  while (length > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
    if (Failed(out.Write(std::span<const uint8_t>(block.data(), chunk)))) {
      return MoveResult::WriteFailed;
    }
    length -= chunk;
    if (Failed(progress.Add(chunk))) return MoveResult::Stopped;
  }
  return MoveResult::Done;
}

// Writes length bytes read block by block through read(offset, block), each group reversed.
template <typename Reader>
MoveResult MoveSwapped(OutputFile& out, uint64_t length, unsigned group, WorkProgress& progress,
                       Reader read) {
  AlignedBlock block(static_cast<size_t>(std::min({length, kBlockSize, progress.Block()})));
  uint64_t done = 0;
  while (done < length) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(length - done, block.size()));
    std::span<uint8_t> bytes(block.data(), chunk);
    if (Failed(read(done, bytes))) return MoveResult::SourceChanged;
    SwapGroups(bytes, group);
    if (Failed(out.Write(bytes))) return MoveResult::WriteFailed;
    done += chunk;
    if (Failed(progress.Add(chunk))) return MoveResult::Stopped;
  }
  return MoveResult::Done;
}

// The bytes [offset, offset + size) of the loaded image, 0x0D beyond it.
MoveResult ExtractStraight(Engine& engine, FileImage& image, OutputFile& out, uint64_t offset,
                           uint64_t size, WorkProgress& progress) {
  uint64_t end = offset + size;
  uint64_t inside_end = std::min(end, image.Size());
  if (offset < inside_end && Failed(image.WriteTo(out, offset, inside_end - offset, &progress))) {
    if (engine.Stopped()) return MoveResult::Stopped;
    return image.SourceUnchanged() ? MoveResult::WriteFailed : MoveResult::SourceChanged;
  }
  uint64_t fill = end - std::max(offset, inside_end);
  return WriteFill(out, fill, kExtractFill, progress);
}

// Copies the whole input in blocks, so that a stop is seen between them.
MoveResult CopyStraight(OutputFile& out, InputFile& input, uint64_t size, WorkProgress& progress) {
  for (uint64_t done = 0; done < size;) {
    uint64_t chunk = std::min(size - done, progress.Block());
    if (Failed(out.CopyFrom(input, done, chunk))) {
      bool input_read = input.ReadError().Code == ReasonCode::None && input.Unchanged();
      return input_read ? MoveResult::WriteFailed : MoveResult::SourceChanged;
    }
    done += chunk;
    if (Failed(progress.Add(chunk))) return MoveResult::Stopped;
  }
  return MoveResult::Done;
}

// Warns when the bytes read [start, end) reach past the end of their source: the ones past it
// are written as fill. With no source (Extract before any LoadFile) every byte is fill.
void WarnPastTheEnd(Engine& engine, BatchState& batch, uint64_t start, uint64_t end, uint64_t size,
                    const std::string& source, uint8_t fill) {
  if (end <= size) return;
  uint64_t past = end - std::max(start, size);
  if (source.empty()) {
    engine.WarnBatch(batch, batch.BatchScript.TokenStart,
                     Msg(MessageId::WarnNoFileLoaded, past, fill));
    return;
  }
  engine.WarnBatch(batch, batch.BatchScript.TokenStart,
                   Msg(MessageId::WarnPastTheEnd, past, source, size, fill));
}

// Reads the output-file operand and the order word, then creates the output file for size
// bytes of data (whole groups of them) at full_path. Null (the batch stops, its message
// written) when any of these fails.
std::unique_ptr<OutputFile> OpenOutput(Engine& engine, BatchState& batch, uint64_t size,
                                       unsigned& group, std::string& full_path) {
  std::string operand;
  TokenKind kind;
  if (Failed(ReadFileName(engine, batch, operand, &kind))) return nullptr;
  if (Failed(ResolveOperand(engine, batch, operand, batch.DestBase, batch.TargetPath))) {
    return nullptr;
  }
  if (Failed(ReadOrderWord(engine, batch, kind, group))) return nullptr;
  return CreateOutputFile(engine, batch.TargetPath, RoundUpToGroups(size, group), full_path);
}

// A move that went through is checked once more before the rename: a source changed during
// the last blocks would give a file that never existed (old head, new tail).
MoveResult CheckedAfterMove(MoveResult result, bool source_unchanged) {
  return result == MoveResult::Done && !source_unchanged ? MoveResult::SourceChanged : result;
}

// The file the data came from: its name in messages, the full path it was opened by and its
// identity (another program may have replaced it at the target's place meanwhile).
struct MoveSource {
  const std::string& Name;
  const std::string& FullPath;
  FileIdentity Identity;
};

// The output of a command: the file being written and the full path it goes to.
struct MoveTarget {
  OutputFile& File;
  const std::string& FullPath;
};

// The file that could not be read as it was, and the system's reason when a read of it
// failed (empty when it changed).
struct Unread {
  std::string Name;
  PlatformReason Reason;
};

// Reports the result of moving the data and commits the output when all went well. Anything
// else leaves the target as it was: the new file goes with the output. changed names the
// source in the message when it could not be read as it was.
Status Finish(Engine& engine, BatchState& batch, const MoveTarget& out, MoveResult result,
              WorkProgress& progress, const Unread& changed, const MoveSource& source) {
  if (result == MoveResult::Stopped) return Status::Failed;
  if (result == MoveResult::SourceChanged) {
    ReportCantRead(engine, changed.Name, changed.Reason);
    return Status::Failed;
  }
  if (result == MoveResult::Done &&
      Failed(engine.CheckStillNamesSource(batch.TargetPath, source.FullPath, source.Name,
                                          source.Identity))) {
    return Status::Failed;
  }
  if (result == MoveResult::WriteFailed) {
    ReportCantWrite(engine, batch.TargetPath);
    return Status::Failed;
  }
  if (Failed(engine.CommitOutput(out.File, out.FullPath))) {
    if (!engine.Stopped() && !engine.StrictFailurePending())
      ReportCantWrite(engine, batch.TargetPath);
    return Status::Failed;
  }
  engine.NoteWritten(batch.TargetPath, source.FullPath);
  progress.Finish();
  return Status::Ok;
}

// The file named when an Extract could not read its source as it was: the loaded file, or an
// include whose bytes a RunInject left in its file.
Unread ChangedSource(FileImage& image, MoveResult result) {
  Unread changed{image.Path(), {}};
  if (result == MoveResult::SourceChanged) image.FindChangedFile(&changed.Name, &changed.Reason);
  return changed;
}

// True when path (taken against the working folder) names a file or a folder.
bool NamesSomething(Engine& engine, const std::string& path) {
  std::string full = engine.Absolute(path);
  return engine.platform().IdentityOf(full) || engine.platform().ExistingFolder(full);
}

// True when the name with '\\' in it is there as written: a '\\' is an ordinary character of
// a POSIX name, so the first part that holds one must be an entry of its folder (the
// platform's own lookups would read every '\\' as '/').
bool NamedAsWritten(Engine& engine, const std::string& operand) {
  size_t backslash = operand.find('\\');
  size_t start = operand.rfind('/', backslash);
  start = start == std::string::npos ? 0 : start + 1;
  size_t end = operand.find('/', backslash);
  std::string part = operand.substr(start, end == std::string::npos ? end : end - start);
  std::string folder =
      start == 0 ? engine.WorkingFolder() : engine.Absolute(operand.substr(0, start));
  std::vector<std::string> names = engine.platform().FolderNames(folder);
  return std::find(names.begin(), names.end(), part) != names.end();
}

// Warns of an Extern operand with a '\\' on a system where only '/' separates folders, when it
// names nothing as written but does with '/': a script written for Windows, whose program
// gets a name that is not there (the engine's own file operands read both separators).
void WarnOfBackslash(Engine& engine, BatchState& batch, const std::string& operand) {
  if (engine.platform().Style() != PathStyle::Posix) return;
  if (operand.find('\\') == std::string::npos) return;
  std::string slashes = ToSlashes(operand);
  if (!NamesSomething(engine, slashes) || NamedAsWritten(engine, operand)) return;
  engine.WarnBatch(batch, batch.BatchScript.TokenStart,
                   Msg(MessageId::WarnExternBackslash, operand, slashes));
}

// One Extern operand: a prefix form is resolved and quoted as one word (its text comes from
// folders the user picked); anything else is passed as it stands.
Status ExternWord(Engine& engine, BatchState& batch, const std::string& operand, std::string& out) {
  if (operand.empty() || operand[0] != '#') {
    out = engine.platform().ScriptFileName(operand);
    WarnOfBackslash(engine, batch, out);
    return Status::Ok;
  }
  if (Failed(ResolveOperand(engine, batch, operand, {}, out))) return Status::Failed;
  out = engine.platform().QuoteArgument(out);
  return Status::Ok;
}

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(Engine& engine, const std::string& path) {
  std::string full = engine.Absolute(path);
  std::unique_ptr<InputFile> file = engine.platform().OpenInput(full);
  if (file) return file;
  std::optional<std::string> match = engine.MatchCase(full);
  return match ? engine.platform().OpenInput(*match) : nullptr;
}

std::unique_ptr<OutputFile> CreateOutputFile(Engine& engine, const std::string& target,
                                             uint64_t size, std::string& full_path) {
  std::string full = engine.Absolute(target);
  full_path = engine.OutputPath(full);
  PlatformReason why;
  std::unique_ptr<OutputFile> out = engine.platform().CreateOutput(full_path, size, &why);
  if (!out) ReportCantWrite(engine, target, Msg(MessageId::DetailFile, full, std::move(why)));
  return out;
}

Status CmdLoadFile(Engine& engine, BatchState& batch) {
  std::string operand;
  if (Failed(ReadFileName(engine, batch, operand))) return Status::Failed;
  if (Failed(ResolveOperand(engine, batch, operand, batch.SrcBase, batch.TargetPath))) {
    return Status::Failed;
  }
  batch.LoadedFile.Release();
  std::unique_ptr<InputFile> file = OpenInputFile(engine, batch.TargetPath);
  if (!file) {
    engine.Fail(Msg(MessageId::CantFindFileLoad, batch.TargetPath),
                engine.Unreadable(batch.TargetPath));
    return Status::Failed;
  }
  batch.LoadedFile.Load(batch.TargetPath, std::move(file), engine.Absolute(batch.TargetPath));
  return Status::Ok;
}

Status CmdExtract(Engine& engine, BatchState& batch) {
  Evaluation offset = EvaluateExpression(engine, engine.Tables(), batch.BatchScript);
  Evaluation size;
  if (offset.Complete) size = EvaluateExpression(engine, engine.Tables(), batch.BatchScript);
  if (!offset.Complete || !size.Complete) {
    engine.Fail(Msg(MessageId::MissingOperand, batch.CommandWord));
    return Status::Failed;
  }
  unsigned group;
  std::string out_path;
  std::unique_ptr<OutputFile> out = OpenOutput(engine, batch, size.Value, group, out_path);
  if (!out) return Status::Failed;

  FileImage& image = batch.LoadedFile;
  uint64_t start = offset.Value;
  uint64_t wanted = RoundUpToGroups(size.Value, group);
  WarnPastTheEnd(engine, batch, start, start + wanted, image.Size(), image.Path(), kExtractFill);
  MoveResult result;
  if (group == 1) {
    WorkProgress progress(engine, size.Value);
    result = ExtractStraight(engine, image, *out, start, size.Value, progress);
    result = CheckedAfterMove(result, image.SourceUnchanged());
    return Finish(engine, batch, {*out, out_path}, result, progress, ChangedSource(image, result),
                  {image.Path(), image.FullPath(), image.Identity()});
  }
  uint64_t rounded = RoundUpToGroups(size.Value, group);
  WorkProgress progress(engine, rounded);
  result =
      MoveSwapped(*out, rounded, group, progress, [&](uint64_t done, std::span<uint8_t> bytes) {
        return image.Read(start + done, bytes, kExtractFill);
      });
  result = CheckedAfterMove(result, image.SourceUnchanged());
  return Finish(engine, batch, {*out, out_path}, result, progress, ChangedSource(image, result),
                {image.Path(), image.FullPath(), image.Identity()});
}

Status CmdCopy(Engine& engine, BatchState& batch) {
  std::string operand;
  if (Failed(ReadFileName(engine, batch, operand))) return Status::Failed;
  if (Failed(ResolveOperand(engine, batch, operand, batch.SrcBase, batch.TargetPath))) {
    return Status::Failed;
  }
  std::unique_ptr<InputFile> input = OpenInputFile(engine, batch.TargetPath);
  if (!input) {
    engine.Fail(Msg(MessageId::CantFindFileCopy, batch.TargetPath),
                engine.Unreadable(batch.TargetPath));
    return Status::Failed;
  }
  std::string input_path = batch.TargetPath;
  std::string input_full = engine.Absolute(input_path);
  uint64_t size = input->Size();

  unsigned group;
  std::string out_path;
  std::unique_ptr<OutputFile> out = OpenOutput(engine, batch, size, group, out_path);
  if (!out) return Status::Failed;

  if (group == 1) {
    WorkProgress progress(engine, size);
    MoveResult result = CopyStraight(*out, *input, size, progress);
    result = CheckedAfterMove(result, input->Unchanged());
    return Finish(engine, batch, {*out, out_path}, result, progress,
                  {input_path, input->ReadError()}, {input_path, input_full, input->Identity()});
  }
  uint64_t rounded = RoundUpToGroups(size, group);
  WarnPastTheEnd(engine, batch, 0, rounded, size, input_path, kCopyFill);
  WorkProgress progress(engine, rounded);
  MoveResult result =
      MoveSwapped(*out, rounded, group, progress, [&](uint64_t done, std::span<uint8_t> bytes) {
        // Only the last block reaches past the input; its missing bytes read as 0xFF.
        size_t inside = static_cast<size_t>(std::min<uint64_t>(bytes.size(), size - done));
        std::memset(bytes.data() + inside, kCopyFill, bytes.size() - inside);
        return inside == 0 ? Status::Ok : input->ReadAt(done, bytes.first(inside));
      });
  result = CheckedAfterMove(result, input->Unchanged());
  return Finish(engine, batch, {*out, out_path}, result, progress, {input_path, input->ReadError()},
                {input_path, input_full, input->Identity()});
}

Status CmdExtern(Engine& engine, BatchState& batch) {
  std::string operand;
  TokenKind kind;
  if (Failed(ReadFileName(engine, batch, operand, &kind))) return Status::Failed;
  if (Failed(ExternWord(engine, batch, operand, batch.TargetPath))) return Status::Failed;
  while (!EndsStatement(kind)) {
    if (Failed(ReadFileName(engine, batch, operand, &kind))) return Status::Failed;
    if (Failed(ExternWord(engine, batch, operand, batch.ArgPath))) return Status::Failed;
    batch.TargetPath += ' ';
    batch.TargetPath += batch.ArgPath;
  }
  // A warned command fails in strict mode: its program must not run (it may write anything).
  if (engine.StrictFailurePending()) return Status::Failed;
  // The program runs in the working folder; its exit status does not stop the batch, except in
  // strict mode, but the user hears of it.
  int status;
  if (engine.front().CapturesCommandOutput()) {
    CommandOutputSink sink = [&engine](std::string_view text) { engine.Output(text); };
    status = engine.platform().RunCommand(batch.TargetPath, engine.WorkingFolder(), &sink,
                                          engine.front().CommandControls());
  } else {
    status = engine.platform().RunCommand(batch.TargetPath, engine.WorkingFolder(), nullptr);
  }
  engine.ForgetFolderNames();  // the program may have made or removed files
  if (status == 0) return Status::Ok;
  if (status == kCommandStopped) {
    // The user's stop ended the program: the batch ends as it does on a stop between commands.
    engine.Note(Msg(MessageId::DiagnosticProgramStopped));
    return engine.Stop();
  }
  Message why = status < 0 ? Msg(MessageId::DiagnosticNotStarted)
                           : Msg(MessageId::DiagnosticExitStatus, status);
  if (!engine.options().Strict) {
    engine.Note(std::move(why));
    return Status::Ok;
  }
  engine.FailBecause(std::move(why));
  return Status::Failed;
}

}  // namespace varnoke
