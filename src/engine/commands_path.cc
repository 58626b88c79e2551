// PLACEHOLDER: being written; every command here stops the batch until then.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/output.h"

namespace varnoke {

bool CmdGetPath(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "GetPath is not available yet");
  return false;
}

bool CmdGetFile(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "GetFile is not available yet");
  return false;
}

bool CmdSrcPath(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "SrcPath is not available yet");
  return false;
}

bool CmdDestPath(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "DestPath is not available yet");
  return false;
}

bool CmdWorkPath(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "WorkPath is not available yet");
  return false;
}

bool CmdMakePath(Engine& engine, BatchState&) {
  OutputLine(engine.host(), "MakePath is not available yet");
  return false;
}

}  // namespace varnoke
