/*
 * Turns table files into TextTable objects and String text into bytes, reporting each failure
 * through the engine before returning Failed. LoadTableFile looks in the engine's TextTables first
 * and calls ReadTableFile only for a name not held there. EncodeTableString then works on the
 * table the caller got from that lookup.
 */
#include "engine/inject/injector_text.h"

#include <memory>
#include <optional>
#include <utility>

#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "engine/messages.h"
#include "engine/platform.h"

namespace varnoke {

Status ReadTableFile(Engine& engine, const std::string& name, TextTable& table) {
  std::string full = engine.Absolute(engine.platform().ScriptFileName(name));
  std::unique_ptr<InputFile> file = engine.platform().OpenInput(full);
  if (!file) {
    // Tried only when the exact path does not open, so an exact match wins.
    std::optional<std::string> match = engine.MatchCase(full);
    if (match) file = engine.platform().OpenInput(*match);
  }
  std::vector<uint8_t> bytes;
  if (file) {
    // The buffer's length tells ReadAt how much to read, so it is sized first.
    bytes.resize(static_cast<size_t>(file->Size()));
    if (Failed(file->ReadAt(0, bytes))) {
      engine.Fail(Msg(MessageId::CantReadFile, name, file->ReadError()));
      return Status::Failed;
    }
  } else {
    engine.Fail(Msg(MessageId::CantFindTableFile, name), engine.Unreadable(name));
    return Status::Failed;
  }
  TableProblem problem;
  if (!table.Parse(std::move(bytes), problem)) {
    // The arguments must suit each message: a second end token needs both line numbers, while
    // TableFileOddUtf16 has no line to give.
    switch (problem.What) {
      case MessageId::TableFileOddUtf16:
        engine.Fail(Msg(problem.What, name));
        break;
      case MessageId::TableLineSecondEnd:
        engine.Fail(Msg(problem.What, name, problem.Line, problem.FirstLine));
        break;
      default:
        engine.Fail(Msg(problem.What, name, problem.Line, problem.Text));
        break;
    }
    return Status::Failed;
  }
  return Status::Ok;
}

Status LoadTableFile(Engine& engine, const std::string& name, const TextTable*& table) {
  TableFileSet& known = engine.Tables().TextTables;
  table = known.Find(name);
  if (table != nullptr) return Status::Ok;
  // Parsed into a local first, so a file that fails is not added to the set and table stays null.
  TextTable read;
  if (Failed(ReadTableFile(engine, name, read))) return Status::Failed;
  table = known.Add(name, std::move(read));
  return Status::Ok;
}

Status EncodeTableString(Engine& engine, const TextTable& table, const std::string& table_name,
                         std::string_view text, std::vector<uint8_t>& out) {
  EncodeProblem problem;
  if (table.Encode(text, out, problem)) return Status::Ok;
  switch (problem.What) {
    case MessageId::TableNoEntry:
      engine.Fail(Msg(problem.What, table_name, problem.Text, problem.CodePoint));
      break;
    case MessageId::TableNoEntryByte:
      engine.Fail(Msg(problem.What, table_name, problem.CodePoint));
      break;
    case MessageId::TableNoControl:
      engine.Fail(Msg(problem.What, table_name, problem.Text));
      break;
    // Passes the text alone; a problem that needs the table's name or CodePoint must have its own
    // case.
    default:
      engine.Fail(Msg(problem.What, problem.Text));
      break;
  }
  return Status::Failed;
}

}  // namespace varnoke
