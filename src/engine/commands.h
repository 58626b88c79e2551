// The handlers of the batch commands, one file per group of commands.
#pragma once

#include "engine/batch.h"

namespace varnoke {

// Control commands (commands_control.cc).
bool CmdGetParam(Engine& engine, BatchState& batch);
bool CmdPrint(Engine& engine, BatchState& batch);
bool CmdPause(Engine& engine, BatchState& batch);
bool CmdRunBatch(Engine& engine, BatchState& batch);

}  // namespace varnoke
