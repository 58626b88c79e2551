#include "engine/batch.h"

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/path_resolve.h"
#include "engine/paths.h"

namespace varnoke {
namespace {

constexpr CommandEntry kCommands[] = {
    {"GetPath", CmdGetPath},     {"GetFile", CmdGetFile},     {"GetParam", CmdGetParam},
    {"SrcPath", CmdSrcPath},     {"DestPath", CmdDestPath},   {"WorkPath", CmdWorkPath},
    {"MakePath", CmdMakePath},   {"LoadFile", CmdLoadFile},   {"Extract", CmdExtract},
    {"Copy", CmdCopy},           {"Extern", CmdExtern},       {"Print", CmdPrint},
    {"Pause", CmdPause},         {"RunBatch", CmdRunBatch},   {"LoadInject", CmdLoadInject},
    {"AddInject", CmdAddInject}, {"RunInject", CmdRunInject},
};

// Runs commands until the script ends (true) or a command stops the batch (false).
bool RunCommands(Engine& engine, BatchState& batch) {
  for (;;) {
    TokenKind kind = ScanToken(batch.BatchScript, batch.CommandWord);
    if (kind == TokenKind::EndOfInput) return true;
    const CommandEntry* found = nullptr;
    for (const CommandEntry& entry : kCommands) {
      if (batch.CommandWord == entry.Name) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) {
      batch.TargetPath = batch.CommandWord;
      OutputLine(engine.host(), Format(msg::kInvalidInstruction, batch.TargetPath.c_str()));
      return false;
    }
    if (!found->Handler(engine, batch)) return false;
  }
}

}  // namespace

std::span<const CommandEntry> BatchCommands() {
  return kCommands;
}

bool ReadOperand(Engine& engine, BatchState& batch, std::string& operand, TokenKind* kind) {
  TokenKind scanned = ScanToken(batch.BatchScript, operand);
  if (kind != nullptr) *kind = scanned;
  if (scanned != TokenKind::EndOfInput) return true;
  OutputLine(engine.host(), Format(msg::kMissingOperand, batch.CommandWord.c_str()));
  return false;
}

bool ResolveOperand(Engine& engine, BatchState& batch, const std::string& operand,
                    std::string_view default_base, std::string& out) {
  PathBases bases{batch.GotBase, batch.SrcBase, batch.DestBase, batch.BatchBase};
  if (ResolvePath(operand, default_base, bases, engine.host().Style(), out)) return true;
  OutputLine(engine.host(), Format(msg::kUnknownPrefix, operand.c_str()));
  return false;
}

int Engine::RunBatchFile(const std::string& path) {
  Host& host = host_;
  if (NestingDepth >= kMaxBatchNesting) {
    OutputLine(host, Format(msg::kNestingTooDeep, path.c_str(), kMaxBatchNesting));
    return 1;
  }
  BatchState batch;
  batch.SavedDir = host.CurrentDirectory();
  batch.BatchBase = FullPath(path, batch.SavedDir, host.Style());
  // The script is the file that path names against the directory current at the call.
  bool loaded = LoadScript(host, path, batch.BatchScript);
  host.ChangeDirectory(batch.BatchBase);
  if (!loaded || batch.BatchScript.Size() == 0) {
    OutputLine(host, Format(msg::kCantFindBatchFile, path.c_str()));
    return 1;
  }
  StartReading(batch.BatchScript);

  ++NestingDepth;
  bool ran_to_end = RunCommands(*this, batch);
  --NestingDepth;
  if (!ran_to_end) return 1;

  ReleaseScript(batch.BatchScript);
  host.ChangeDirectory(batch.SavedDir);
  return 0;
}

}  // namespace varnoke
