/*
 * Runs a batch script as a loop over its words: RunCommands scans a command word, finds it in a
 * fixed table and calls its handler, which takes its operands from the same script buffer through
 * ReadOperand and turns file names into paths with ResolveOperand. BatchState carries the script
 * position and base folders from one command to the next. A failed status ends the loop.
 */
#include "engine/batch.h"

#include "engine/commands.h"
#include "engine/engine.h"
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

}  // namespace

Status RunCommands(Engine& engine, BatchState& batch) {
  for (;;) {
    // Checked before each command word, so a stop asked for during one command keeps the next from
    // starting.
    if (Failed(engine.CheckStop())) return Status::Failed;
    TokenKind kind = ScanToken(batch.BatchScript, batch.CommandWord);
    if (kind == TokenKind::EndOfInput) return Status::Ok;
    const CommandEntry* found = nullptr;
    for (const CommandEntry& entry : kCommands) {
      // Names match exactly, capitals included: "copy" does not find Copy.
      if (batch.CommandWord == entry.Name) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) {
      batch.TargetPath = batch.CommandWord;
      OutputLine(engine.front(), Format(msg::kInvalidInstruction, batch.TargetPath.c_str()));
      return Status::Failed;
    }
    if (Failed(found->Handler(engine, batch))) {
      // A command that ended because the user asked for a stop (a prompt, a wait) says so.
      [[maybe_unused]] Status stop = engine.CheckStop();
      return Status::Failed;
    }
  }
}

std::span<const CommandEntry> BatchCommands() {
  return kCommands;
}

Status ReadOperand(Engine& engine, BatchState& batch, std::string& operand, TokenKind* kind) {
  TokenKind scanned = ScanToken(batch.BatchScript, operand);
  // The kind is handed over before the end test, so the caller has it on failure too.
  if (kind != nullptr) *kind = scanned;
  if (scanned != TokenKind::EndOfInput) return Status::Ok;
  OutputLine(engine.front(), Format(msg::kMissingOperand, batch.CommandWord.c_str()));
  return Status::Failed;
}

Status ResolveOperand(Engine& engine, BatchState& batch, const std::string& operand,
                      std::string_view default_base, std::string& out) {
  PathBases bases{batch.GotBase, batch.SrcBase, batch.DestBase, batch.BatchBase};
  // The platform converts the name before it is resolved, while the message below shows the
  // operand as scanned.
  std::string name = engine.platform().ScriptFileName(operand);
  if (ResolvePath(name, default_base, bases, engine.platform().Style(), out)) {
    return Status::Ok;
  }
  OutputLine(engine.front(), Format(msg::kUnknownPrefix, operand.c_str()));
  return Status::Failed;
}

}  // namespace varnoke
