// DumpText: the strings a pointer table of the loaded file points to, written as an inject
// script in the spelling of a table file.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/batch/commands.h"
#include "engine/batch/path_resolve.h"
#include "engine/engine.h"
#include "engine/inject/expression.h"
#include "engine/inject/injector_text.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/platform.h"
#include "engine/text/table_file.h"
#include "engine/text/text_dump.h"

namespace varnoke {
namespace {

// Reads the table file as an inject script's Table statement finds it, and the name that
// statement is to give it: the operand as written, or the resolved path of a # form.
Status ReadTableOperand(Engine& engine, BatchState& batch, TextTable& table, std::string& name) {
  std::string operand;
  if (Failed(ReadFileName(engine, batch, operand))) return Status::Failed;
  std::string path;
  if (Failed(ResolveOperand(engine, batch, operand, {}, path))) return Status::Failed;
  name = operand.starts_with('#') ? path : operand;
  return ReadTableFile(engine, path, table);
}

}  // namespace

Status CmdDumpText(Engine& engine, BatchState& batch) {
  DumpRequest request;
  Evaluation offset = EvaluateExpression(engine, engine.Tables(), batch.BatchScript);
  Evaluation count;
  if (offset.Complete) count = EvaluateExpression(engine, engine.Tables(), batch.BatchScript);
  if (!offset.Complete || !count.Complete) {
    engine.Fail(Msg(MessageId::MissingOperand, batch.CommandWord));
    return Status::Failed;
  }
  if (Failed(ReadOperand(engine, batch, request.FormWord))) return Status::Failed;
  if (!ParsePointerForm(request.FormWord, request.Form)) {
    engine.Fail(Msg(MessageId::DumpUnknownPointerForm, request.FormWord));
    return Status::Failed;
  }
  Evaluation base = EvaluateExpression(engine, engine.Tables(), batch.BatchScript);
  if (!base.Complete) {
    engine.Fail(Msg(MessageId::MissingOperand, batch.CommandWord));
    return Status::Failed;
  }
  request.TableOffset = offset.Value;
  request.Count = count.Value;
  request.Base = base.Value;
  TextTable table;
  if (Failed(ReadTableOperand(engine, batch, table, request.TableName))) return Status::Failed;
  std::string operand;
  if (Failed(ReadFileName(engine, batch, operand))) return Status::Failed;
  if (Failed(ResolveOperand(engine, batch, operand, batch.DestBase, batch.TargetPath))) {
    return Status::Failed;
  }

  FileImage& image = batch.LoadedFile;
  if (image.Path().empty()) {
    engine.Fail(Msg(MessageId::DumpNoFileLoaded));
    return Status::Failed;
  }
  // Named in the script's comments by its file name alone: the script may travel.
  size_t folder_end = image.Path().find_last_of("/\\");
  request.SourceName =
      folder_end == std::string::npos ? image.Path() : image.Path().substr(folder_end + 1);
  std::string script;
  DumpProblem problem;
  DumpReader read = [&image](uint64_t at, std::span<uint8_t> out) {
    return !Failed(image.Read(at, out, 0));
  };
  switch (DumpTextScript(table, request, image.Size(), read, script, problem)) {
    case DumpResult::Done:
      break;
    case DumpResult::ReadFailed: {
      std::string name;
      PlatformReason why;
      image.FindChangedFile(&name, &why);
      ReportCantRead(engine, name.empty() ? image.Path() : name, why);
      return Status::Failed;
    }
    case DumpResult::Problem:
      if (problem.What == MessageId::DumpNoEndToken) {
        engine.Fail(Msg(problem.What, request.TableName));
      } else if (problem.What == MessageId::DumpTableOutside) {
        engine.Fail(Msg(problem.What, request.TableOffset,
                        uint64_t{request.Count} * request.Form.Bytes, image.Path(), image.Size()));
      } else {
        engine.Fail(Msg(problem.What, problem.Pointer, problem.Offset, image.Path()));
      }
      return Status::Failed;
  }

  std::string full_path;
  std::unique_ptr<OutputFile> out =
      CreateOutputFile(engine, batch.TargetPath, script.size(), full_path);
  if (!out) return Status::Failed;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  if (Failed(out->Write(bytes))) {
    ReportCantWrite(engine, batch.TargetPath);
    return Status::Failed;
  }
  // As Extract's: a file another program put at the loaded file's place meanwhile stays.
  if (Failed(engine.CheckStillNamesSource(batch.TargetPath, image.FullPath(), image.Path(),
                                          image.Identity()))) {
    return Status::Failed;
  }
  if (Failed(engine.CommitOutput(*out, full_path))) {
    if (!engine.Stopped() && !engine.StrictFailurePending())
      ReportCantWrite(engine, batch.TargetPath);
    return Status::Failed;
  }
  engine.NoteWritten(batch.TargetPath, image.FullPath());
  return Status::Ok;
}

}  // namespace varnoke
