/*
 * Drives a batch script from its text: each command word is looked up in one table and its handler
 * pulls operands from the shared script buffer. While scanning, the buffer collects notes on
 * doubtful spelling, which are turned into warnings as operands are read and again after the
 * handler returns. Failures are reported through the engine, which also holds the stop request and
 * the strict-mode failure that the loop tests after each command.
 */
#include "engine/batch/batch.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/batch/commands.h"
#include "engine/batch/path_resolve.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "engine/platform.h"
#include "engine/script/spelling.h"

namespace varnoke {
namespace {

// The flag says whether a command's operands name files, and decides if an escape in quotes is
// worth a warning: Copy gets one, Print does not.
constexpr CommandEntry kCommands[] = {
    {"GetPath", CmdGetPath, false},      {"GetFile", CmdGetFile, false},
    {"GetParam", CmdGetParam, false},    {"SrcPath", CmdSrcPath, true},
    {"DestPath", CmdDestPath, true},     {"WorkPath", CmdWorkPath, true},
    {"MakePath", CmdMakePath, true},     {"LoadFile", CmdLoadFile, true},
    {"Extract", CmdExtract, true},       {"Copy", CmdCopy, true},
    {"Extern", CmdExtern, true},         {"Print", CmdPrint, false},
    {"Pause", CmdPause, false},          {"RunBatch", CmdRunBatch, true},
    {"LoadInject", CmdLoadInject, true}, {"AddInject", CmdAddInject, true},
    {"RunInject", CmdRunInject, true},   {"MakePatch", CmdMakePatch, true},
    {"ApplyPatch", CmdApplyPatch, true}, {"DumpText", CmdDumpText, true},
};

// Warns of what the scanner noted in the command being run: a quoted text closed by the other
// quote character, early or on another line, and in file operands an escape in quotes. Called
// as each operand is read, before the command acts on it (so that in strict mode it writes
// nothing), and once more after the command for what it read otherwise.
void WarnOfNotes(Engine& engine, BatchState& batch, const CommandEntry& command) {
  ScriptBuffer& script = batch.BatchScript;
  if (script.Notes.empty()) return;
  for (const ScanNote& note : script.Notes) {
    if (note.What == ScanNote::OtherQuote) {
      // The note points at the closing quote, and the opening one must be the other kind: a text
      // closed by ' is reported as opened by ".
      char closing = static_cast<char>(script.Data[note.Position]);
      engine.WarnBatch(batch, note.Position,
                       Msg(MessageId::WarnOtherQuote, closing == '"' ? '\'' : '"', closing));
    } else if (note.What == ScanNote::Escape && command.FileOperands) {
      engine.WarnBatch(batch, note.Position, Msg(MessageId::WarnEscape));
    } else if (note.What == ScanNote::HexPrefix) {
      // The warning shows the word and the same word without its first two characters, so 0x1F is
      // given with 1F. The word must have at least two characters, or substr throws.
      std::string number = WordAt(script, note.Position);
      engine.WarnBatch(batch, note.Position,
                       Msg(MessageId::WarnHexPrefix, number, number.substr(2)));
    } else if (note.What == ScanNote::QuoteOverLine || note.What == ScanNote::QuoteInWord) {
      engine.WarnBatch(batch, note.Position, QuoteNoteText(script, note));
    }
  }
  // Notes that gave no warning are dropped too. Clearing keeps the call after the command from
  // repeating what ReadOperand has already warned of.
  script.Notes.clear();
}

}  // namespace

Status RunCommands(Engine& engine, BatchState& batch) {
  for (;;) {
    if (Failed(engine.CheckStop())) return Status::Failed;
    TokenKind kind = ScanToken(batch.BatchScript, batch.CommandWord);
    if (kind == TokenKind::EndOfInput) return Status::Ok;
    const CommandEntry* found = nullptr;
    for (const CommandEntry& entry : kCommands) {
      if (batch.CommandWord == entry.Name) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) {
      batch.TargetPath = batch.CommandWord;
      engine.Fail(Msg(MessageId::InvalidInstruction, batch.TargetPath));
      std::vector<std::string_view> names;
      for (const CommandEntry& entry : kCommands) names.push_back(entry.Name);
      // The names still match exactly; a near one is only named in the help.
      std::optional<std::string_view> meant = LikelyName(batch.CommandWord, names);
      Message what =
          meant ? Msg(MessageId::DiagnosticNotACommandMeant, batch.CommandWord, std::string(*meant))
                : Msg(MessageId::DiagnosticNotACommand, batch.CommandWord);
      engine.DiagnoseBatch(batch, std::move(what));
      return Status::Failed;
    }
    engine.StartCommand();
    Status done = found->Handler(engine, batch);
    // Runs whether or not the handler succeeded, and before the strict test, so that a warning
    // raised here can still fail this command.
    WarnOfNotes(engine, batch, *found);
    // In strict mode a command whose handler returned Ok can still end the batch here.
    if (Failed(done) || engine.TakeStrictFailure()) {
      // A command that ended because the user asked for a stop (a prompt, a wait) says so.
      [[maybe_unused]] Status stop = engine.CheckStop();
      // After a stop the command is not named as the place of a failure, since it was the user who
      // ended it.
      if (!engine.Stopped()) engine.DiagnoseBatch(batch, Msg(MessageId::DiagnosticIn, found->Name));
      return Status::Failed;
    }
  }
}

std::span<const CommandEntry> BatchCommands() {
  return kCommands;
}

Status ReadOperand(Engine& engine, BatchState& batch, std::string& operand, TokenKind* kind) {
  TokenKind scanned = ScanToken(batch.BatchScript, operand);
  if (kind != nullptr) *kind = scanned;
  // The table entry is found again through CommandWord, so a handler must leave that word
  // unchanged while it reads operands. This comes before the end test, so notes are reported even
  // when the operand is missing.
  if (!batch.BatchScript.Notes.empty()) {
    for (const CommandEntry& entry : kCommands) {
      if (batch.CommandWord == entry.Name) WarnOfNotes(engine, batch, entry);
    }
  }
  if (scanned != TokenKind::EndOfInput) return Status::Ok;
  engine.Fail(Msg(MessageId::MissingOperand, batch.CommandWord));
  return Status::Failed;
}

void WarnOfDriveLetter(Engine& engine, BatchState& batch, const std::string& operand) {
  // "C:" and "c:\data" count as drive letters; "C" is too short and "1:" has no letter. The size
  // test must come first, as it guards both index reads.
  bool drive =
      operand.size() >= 2 && operand[1] == ':' &&
      ((operand[0] >= 'A' && operand[0] <= 'Z') || (operand[0] >= 'a' && operand[0] <= 'z'));
  if (drive && engine.platform().Style() == PathStyle::Posix) {
    // The warning is placed at TokenStart, the token scanned last, so this must be called before
    // the next operand is read.
    engine.WarnBatch(batch, batch.BatchScript.TokenStart, Msg(MessageId::WarnDriveLetter, operand));
  }
}

Status ResolveOperand(Engine& engine, BatchState& batch, const std::string& operand,
                      std::string_view default_base, std::string& out) {
  WarnOfDriveLetter(engine, batch, operand);
  PathBases bases{batch.GotBase, batch.SrcBase, batch.DestBase, batch.BatchBase};
  // The drive-letter check and the failure message use the operand as the script spells it; only
  // the resolving works on the platform's form of the name.
  std::string name = engine.platform().ScriptFileName(operand);
  if (ResolvePath(name, default_base, bases, engine.platform().Style(), out)) {
    return Status::Ok;
  }
  engine.Fail(Msg(MessageId::UnknownPrefix, operand));
  return Status::Failed;
}

}  // namespace varnoke
