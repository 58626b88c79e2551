// GetParam, Print, Pause and RunBatch.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/output.h"

namespace varnoke {

bool CmdGetParam(Engine&, BatchState& batch) {
  SkipStatement(batch.BatchScript);  // the terminator is left for the next command word
  return true;
}

bool CmdPrint(Engine& engine, BatchState& batch) {
  std::string text;
  if (!ReadOperand(engine, batch, text)) return false;
  OutputLine(engine.host(), text);
  return true;
}

bool CmdPause(Engine& engine, BatchState& batch) {
  std::string text;
  if (!ReadOperand(engine, batch, text)) return false;
  OutputLine(engine.host(), text);
  engine.host().WaitForKey();
  return true;
}

bool CmdRunBatch(Engine& engine, BatchState& batch) {
  std::string path;
  if (!ReadOperand(engine, batch, path)) return false;
  // The nested batch reports its own failure; the caller goes on either way.
  engine.RunBatchFile(path);
  return true;
}

}  // namespace varnoke
