// The inject commands: LoadInject, AddInject, RunInject.
#include <string>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/injector.h"
#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {
namespace {

// Reads the operand and resolves it against the batch script's folder.
Status ReadPathOperand(Engine& engine, BatchState& batch) {
  std::string operand;
  if (Failed(ReadOperand(engine, batch, operand))) return Status::Failed;
  return ResolveOperand(engine, batch, operand, batch.BatchBase, batch.TargetPath);
}

// The line written after "Error running injector": the files the inject script came from.
std::string InjectScriptNames(const Engine& engine) {
  std::string names;
  for (const std::string& file : engine.InjectScriptFiles) {
    if (!names.empty()) names += " + ";
    names += file;
  }
  return names;
}

}  // namespace

Status CmdLoadInject(Engine& engine, BatchState& batch) {
  if (Failed(ReadPathOperand(engine, batch))) return Status::Failed;
  engine.InjectScriptFiles.clear();
  if (Failed(LoadScript(engine.platform(), engine.Absolute(batch.TargetPath), batch.TargetPath,
                        engine.InjectScript))) {
    OutputLine(engine.front(), Format(msg::kCantFindInjectorFile, batch.TargetPath.c_str()));
    engine.SetFailureDetail(engine.Unreadable(batch.TargetPath));
    return Status::Failed;
  }
  engine.InjectScriptFiles.push_back(batch.TargetPath);
  return Status::Ok;
}

Status CmdAddInject(Engine& engine, BatchState& batch) {
  if (Failed(ReadPathOperand(engine, batch))) return Status::Failed;
  if (Failed(AppendFile(engine.platform(), engine.Absolute(batch.TargetPath), batch.TargetPath,
                        engine.InjectScript))) {
    // The script assembled so far is gone with the failed append.
    engine.InjectScriptFiles.clear();
    OutputLine(engine.front(), Format(msg::kCantFindInjectorFile, batch.TargetPath.c_str()));
    engine.SetFailureDetail(engine.Unreadable(batch.TargetPath));
    return Status::Failed;
  }
  engine.InjectScriptFiles.push_back(batch.TargetPath);
  return Status::Ok;
}

Status CmdRunInject(Engine& engine, BatchState& batch) {
  if (Failed(ReadPathOperand(engine, batch))) return Status::Failed;
  if (!Failed(RunInjector(engine, batch.LoadedFile, batch.TargetPath))) return Status::Ok;
  // A stop has said why the batch ends.
  if (engine.Stopped()) return Status::Failed;
  OutputLine(engine.front(), msg::kErrorRunningInjector);
  OutputLine(engine.front(), InjectScriptNames(engine));
  OutputLine(engine.front(), batch.TargetPath);
  return Status::Failed;
}

}  // namespace varnoke
