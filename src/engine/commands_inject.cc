// PLACEHOLDER: being written; every command here stops the batch until then.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/output.h"

namespace varnoke {

bool CmdLoadInject(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "LoadInject is not available yet");
  return false;
}

bool CmdAddInject(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "AddInject is not available yet");
  return false;
}

bool CmdRunInject(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "RunInject is not available yet");
  return false;
}

}  // namespace varnoke
