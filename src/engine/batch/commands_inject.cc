// The inject commands: LoadInject, AddInject, RunInject.
#include <optional>
#include <string>

#include "engine/batch/commands.h"
#include "engine/batch/injector.h"
#include "engine/batch/path_resolve.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/platform.h"
#include "engine/script/script_buffer.h"

namespace varnoke {
namespace {

// Reads the operand and resolves it against the batch script's folder.
Status ReadPathOperand(Engine& engine, BatchState& batch) {
  std::string operand;
  if (Failed(ReadFileName(engine, batch, operand))) return Status::Failed;
  return ResolveOperand(engine, batch, operand, batch.BatchBase, batch.TargetPath);
}

// The line written after "Error running injector": the files the inject script came from.
std::string InjectScriptNames(const Engine& engine) {
  std::string names;
  for (const std::string& file : engine.InjectScriptFiles()) {
    if (!names.empty()) names += " + ";
    names += file;
  }
  return names;
}

// The full path of an inject file: as written, or the one that matches it but for its capitals.
std::string InjectFile(Engine& engine, const std::string& path) {
  std::string full = engine.Absolute(path);
  if (engine.platform().OpenInput(full)) return full;
  return engine.MatchCase(full).value_or(full);
}

// Reads the file batch.TargetPath names into the inject script with read (LoadScript to
// replace it, AppendFile to add to it) and notes its name. When that fails, the script is gone:
// its files are forgotten and the failure is reported with the reason.
using ScriptReader = Status (*)(Platform& platform, const std::string& path,
                                const std::string& name, ScriptBuffer& buffer,
                                std::optional<Message>* why);
Status ReadInjectFile(Engine& engine, BatchState& batch, ScriptReader read) {
  std::optional<Message> why;
  if (Failed(read(engine.platform(), InjectFile(engine, batch.TargetPath), batch.TargetPath,
                  engine.InjectScript(), &why))) {
    engine.InjectScriptFiles().clear();
    engine.Fail(
        Msg(MessageId::CantFindInjectorFile, batch.TargetPath),
        why ? Msg(MessageId::DetailFile, engine.Absolute(batch.TargetPath), RenderMessage(*why))
            : engine.Unreadable(batch.TargetPath));
    return Status::Failed;
  }
  engine.InjectScriptFiles().push_back(batch.TargetPath);
  return Status::Ok;
}

}  // namespace

Status CmdLoadInject(Engine& engine, BatchState& batch) {
  if (Failed(ReadPathOperand(engine, batch))) return Status::Failed;
  engine.InjectScriptFiles().clear();
  return ReadInjectFile(engine, batch, LoadScript);
}

Status CmdAddInject(Engine& engine, BatchState& batch) {
  if (Failed(ReadPathOperand(engine, batch))) return Status::Failed;
  return ReadInjectFile(engine, batch, AppendFile);
}

Status CmdRunInject(Engine& engine, BatchState& batch) {
  if (Failed(ReadPathOperand(engine, batch))) return Status::Failed;
  if (!Failed(RunInjector(engine, batch.LoadedFile, batch.TargetPath))) return Status::Ok;
  // A stop has said why the batch ends.
  if (engine.Stopped()) return Status::Failed;
  // What the injector reported is told apart from the batch's own failure that follows.
  engine.EndFailure();
  engine.Fail(Msg(MessageId::ErrorRunningInjector));
  engine.Fail(PlainLine(InjectScriptNames(engine)));
  engine.Fail(PlainLine(batch.TargetPath));
  return Status::Failed;
}

}  // namespace varnoke
