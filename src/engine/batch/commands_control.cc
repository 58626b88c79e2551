// GetParam, Print, Pause and RunBatch.
#include "engine/batch/commands.h"
#include "engine/batch/path_resolve.h"
#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/output.h"

namespace varnoke {

Status CmdGetParam(Engine&, BatchState& batch) {
  SkipStatement(batch.BatchScript);  // the terminator is left for the next command word
  return Status::Ok;
}

Status CmdPrint(Engine& engine, BatchState& batch) {
  std::string text;
  if (Failed(ReadOperand(engine, batch, text))) return Status::Failed;
  engine.OutputLine(text);
  return Status::Ok;
}

Status CmdPause(Engine& engine, BatchState& batch) {
  std::string text;
  if (Failed(ReadOperand(engine, batch, text))) return Status::Failed;
  engine.OutputLine(text);
  engine.front().WaitForKey();
  return Status::Ok;
}

Status CmdRunBatch(Engine& engine, BatchState& batch) {
  std::string path;
  if (Failed(ReadFileName(engine, batch, path))) return Status::Failed;
  // The nested batch reports its own failure; the caller goes on (a stop is seen before its
  // next command), except in strict mode.
  int result = engine.RunBatchFile(engine.platform().ScriptFileName(path));
  return StatusOf(result == 0 || !engine.options().Strict);
}

}  // namespace varnoke
