// PLACEHOLDER: being written; every command here stops the batch until then.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/output.h"

namespace varnoke {

bool CmdLoadFile(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "LoadFile is not available yet");
  return false;
}

bool CmdExtract(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "Extract is not available yet");
  return false;
}

bool CmdCopy(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "Copy is not available yet");
  return false;
}

bool CmdExtern(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "Extern is not available yet");
  return false;
}

}  // namespace varnoke
