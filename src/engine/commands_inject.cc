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
bool ReadPathOperand(Engine& engine, BatchState& batch) {
  std::string operand;
  if (!ReadOperand(engine, batch, operand)) return false;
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

bool CmdLoadInject(Engine& engine, BatchState& batch) {
  if (!ReadPathOperand(engine, batch)) return false;
  engine.InjectScriptFiles.clear();
  if (!LoadScript(engine.host(), batch.TargetPath, engine.InjectScript)) {
    OutputLine(engine.host(), Format(msg::kCantFindInjectorFile, batch.TargetPath.c_str()));
    return false;
  }
  engine.InjectScriptFiles.push_back(batch.TargetPath);
  return true;
}

bool CmdAddInject(Engine& engine, BatchState& batch) {
  if (!ReadPathOperand(engine, batch)) return false;
  if (!AppendFile(engine.host(), batch.TargetPath, engine.InjectScript)) {
    // The script assembled so far is gone with the failed append.
    engine.InjectScriptFiles.clear();
    OutputLine(engine.host(), Format(msg::kCantFindInjectorFile, batch.TargetPath.c_str()));
    return false;
  }
  engine.InjectScriptFiles.push_back(batch.TargetPath);
  return true;
}

bool CmdRunInject(Engine& engine, BatchState& batch) {
  if (!ReadPathOperand(engine, batch)) return false;
  if (!RunInjector(engine, engine.InjectScript, batch.LoadedFile, batch.TargetPath)) return true;
  OutputLine(engine.host(), msg::kErrorRunningInjector);
  OutputLine(engine.host(), InjectScriptNames(engine));
  OutputLine(engine.host(), batch.TargetPath);
  return false;
}

}  // namespace varnoke
