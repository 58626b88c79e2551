// LoadFile, Extract, Copy and Extern: the commands that move data between files.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/byte_order.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/expression.h"
#include "engine/host.h"
#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {
namespace {

constexpr char kUnknownOrderWord[] =
    "Unknown byte order \"%s\" after the output file (use Swap16 or Swap32); nothing was written\n";

// Bytes that Extract fetches beyond the loaded data: the byte reader's end marker.
constexpr uint8_t kExtractFill = kEndMarker;
// Bytes that Copy fetches beyond the input file: the byte reader's end-of-file value.
constexpr uint8_t kCopyFill = 0xFF;
// Data moves in blocks of this size; a multiple of every group size.
constexpr size_t kBlockSize = size_t{1} << 18;

// Reads the order word if the output-file operand did not end the statement. group becomes
// 1 (a straight copy), 2 or 4. An unknown word stops the batch before any file is touched.
bool ReadOrderWord(Engine& engine, BatchState& batch, TokenKind output_kind, unsigned& group) {
  group = 1;
  if (EndsStatement(output_kind)) return true;
  std::string word;
  if (!ReadOperand(engine, batch, word)) return false;
  group = OrderWordGroup(word);
  if (group != 0) return true;
  OutputLine(engine.host(), Format(kUnknownOrderWord, word.c_str()));
  return false;
}

// The number of bytes a group loop writes for size bytes: whole groups only.
uint64_t RoundedSize(uint32_t size, unsigned group) {
  uint64_t groups = (uint64_t{size} + group - 1) / group;
  return groups * group;
}

void ReportWriteError(Engine& engine, const std::string& path) {
  OutputLine(engine.host(), Format(msg::kCantWriteFile, path.c_str()));
  OutputLine(engine.host(), msg::kDiskMayBeFull);
}

// Why moving the data failed: the source could not be read as it was, or the output failed.
enum class MoveResult { Done, SourceChanged, WriteFailed };

// Writes length bytes of fill.
bool WriteFill(OutputFile& out, uint64_t length, uint8_t fill) {
  if (length == 0) return true;
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(length, kBlockSize)), fill);
  while (length > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
    if (!out.Write(std::span<const uint8_t>(block.data(), chunk))) return false;
    length -= chunk;
  }
  return true;
}

// Writes length bytes read block by block through read(offset, block), each group reversed.
template <typename Reader>
MoveResult MoveSwapped(OutputFile& out, uint64_t length, unsigned group, Reader read) {
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(length, kBlockSize)));
  uint64_t done = 0;
  while (done < length) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(length - done, block.size()));
    std::span<uint8_t> bytes(block.data(), chunk);
    if (!read(done, bytes)) return MoveResult::SourceChanged;
    SwapGroups(bytes, group);
    if (!out.Write(bytes)) return MoveResult::WriteFailed;
    done += chunk;
  }
  return MoveResult::Done;
}

// The bytes [offset, offset + size) of the loaded image, 0x0D beyond it.
MoveResult ExtractStraight(FileImage& image, OutputFile& out, uint64_t offset, uint64_t size) {
  uint64_t end = offset + size;
  uint64_t inside_end = std::min(end, image.Size());
  if (offset < inside_end && !image.WriteTo(out, offset, inside_end - offset)) {
    return image.SourceUnchanged() ? MoveResult::WriteFailed : MoveResult::SourceChanged;
  }
  uint64_t fill = end - std::max(offset, inside_end);
  return WriteFill(out, fill, kExtractFill) ? MoveResult::Done : MoveResult::WriteFailed;
}

// Reads the output-file operand and the order word, then creates the output file. Null (the
// batch stops, its message written) when any of these fails.
std::unique_ptr<OutputFile> OpenOutput(Engine& engine, BatchState& batch, unsigned& group) {
  std::string operand;
  TokenKind kind;
  if (!ReadOperand(engine, batch, operand, &kind)) return nullptr;
  if (!ResolveOperand(engine, batch, operand, batch.DestBase, batch.TargetPath)) return nullptr;
  if (!ReadOrderWord(engine, batch, kind, group)) return nullptr;
  std::unique_ptr<OutputFile> out = engine.host().CreateOutput(batch.TargetPath);
  if (!out) ReportWriteError(engine, batch.TargetPath);
  return out;
}

// Reports the result of moving the data and commits the output when all went well.
bool Finish(Engine& engine, BatchState& batch, OutputFile& out, MoveResult result,
            const std::string& source) {
  if (result == MoveResult::SourceChanged) {
    OutputLine(engine.host(), Format(msg::kLoadedFileChanged, source.c_str()));
    return false;
  }
  if (result == MoveResult::WriteFailed || !out.Commit()) {
    ReportWriteError(engine, batch.TargetPath);
    return false;
  }
  return true;
}

// One Extern operand: a prefix form is resolved and quoted as one word (its text comes from
// folders the user picked); anything else is passed as it stands.
bool ExternWord(Engine& engine, BatchState& batch, const std::string& operand, std::string& out) {
  if (operand.empty() || operand[0] != '#') {
    out = operand;
    return true;
  }
  if (!ResolveOperand(engine, batch, operand, {}, out)) return false;
  out = engine.host().QuoteArgument(out);
  return true;
}

}  // namespace

bool CmdLoadFile(Engine& engine, BatchState& batch) {
  std::string operand;
  if (!ReadOperand(engine, batch, operand)) return false;
  if (!ResolveOperand(engine, batch, operand, batch.SrcBase, batch.TargetPath)) return false;
  batch.LoadedFile.Release();
  std::unique_ptr<InputFile> file = engine.host().OpenInput(batch.TargetPath);
  if (!file) {
    OutputLine(engine.host(), Format(msg::kCantFindFileLoad, batch.TargetPath.c_str()));
    return false;
  }
  batch.LoadedFile.Load(batch.TargetPath, std::move(file));
  return true;
}

bool CmdExtract(Engine& engine, BatchState& batch) {
  Evaluation offset = EvaluateExpression(engine.host(), engine.Tables, batch.BatchScript);
  Evaluation size;
  if (offset.Complete) size = EvaluateExpression(engine.host(), engine.Tables, batch.BatchScript);
  if (!offset.Complete || !size.Complete) {
    OutputLine(engine.host(), Format(msg::kMissingOperand, batch.CommandWord.c_str()));
    return false;
  }
  unsigned group;
  std::unique_ptr<OutputFile> out = OpenOutput(engine, batch, group);
  if (!out) return false;

  FileImage& image = batch.LoadedFile;
  uint64_t start = offset.Value;
  MoveResult result;
  if (group == 1) {
    result = ExtractStraight(image, *out, start, size.Value);
  } else {
    result = MoveSwapped(*out, RoundedSize(size.Value, group), group,
                         [&](uint64_t done, std::span<uint8_t> bytes) {
                           return image.Read(start + done, bytes, kExtractFill);
                         });
  }
  return Finish(engine, batch, *out, result, image.Path());
}

bool CmdCopy(Engine& engine, BatchState& batch) {
  std::string operand;
  if (!ReadOperand(engine, batch, operand)) return false;
  if (!ResolveOperand(engine, batch, operand, batch.SrcBase, batch.TargetPath)) return false;
  std::unique_ptr<InputFile> input = engine.host().OpenInput(batch.TargetPath);
  if (!input) {
    OutputLine(engine.host(), Format(msg::kCantFindFileCopy, batch.TargetPath.c_str()));
    return false;
  }
  std::string input_path = batch.TargetPath;
  uint64_t size = input->Size();

  unsigned group;
  std::unique_ptr<OutputFile> out = OpenOutput(engine, batch, group);
  if (!out) return false;

  MoveResult result = MoveResult::Done;
  if (group == 1) {
    if (size > 0 && !out->CopyFrom(*input, 0, size)) {
      result = input->Unchanged() ? MoveResult::WriteFailed : MoveResult::SourceChanged;
    }
  } else {
    uint64_t rounded = (size + group - 1) / group * group;
    result = MoveSwapped(*out, rounded, group, [&](uint64_t done, std::span<uint8_t> bytes) {
      // Only the last block reaches past the input; its missing bytes read as 0xFF.
      size_t inside = static_cast<size_t>(std::min<uint64_t>(bytes.size(), size - done));
      std::memset(bytes.data() + inside, kCopyFill, bytes.size() - inside);
      return inside == 0 || input->ReadAt(done, bytes.first(inside));
    });
  }
  return Finish(engine, batch, *out, result, input_path);
}

bool CmdExtern(Engine& engine, BatchState& batch) {
  std::string operand;
  TokenKind kind;
  if (!ReadOperand(engine, batch, operand, &kind)) return false;
  if (!ExternWord(engine, batch, operand, batch.TargetPath)) return false;
  while (!EndsStatement(kind)) {
    if (!ReadOperand(engine, batch, operand, &kind)) return false;
    if (!ExternWord(engine, batch, operand, batch.ArgPath)) return false;
    batch.TargetPath += ' ';
    batch.TargetPath += batch.ArgPath;
  }
  // The program's exit status means nothing to the batch.
  engine.host().RunCommand(batch.TargetPath);
  return true;
}

}  // namespace varnoke
