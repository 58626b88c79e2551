// The handlers of the batch commands, one file per group of commands.
#pragma once

#include "engine/batch.h"

namespace varnoke {

// Path commands (commands_path.cc).
Status CmdGetPath(Engine& engine, BatchState& batch);
Status CmdGetFile(Engine& engine, BatchState& batch);
Status CmdSrcPath(Engine& engine, BatchState& batch);
Status CmdDestPath(Engine& engine, BatchState& batch);
Status CmdWorkPath(Engine& engine, BatchState& batch);
Status CmdMakePath(Engine& engine, BatchState& batch);

// File commands (commands_file.cc).
Status CmdLoadFile(Engine& engine, BatchState& batch);
Status CmdExtract(Engine& engine, BatchState& batch);
Status CmdCopy(Engine& engine, BatchState& batch);
Status CmdExtern(Engine& engine, BatchState& batch);

// Inject commands (commands_inject.cc).
Status CmdLoadInject(Engine& engine, BatchState& batch);
Status CmdAddInject(Engine& engine, BatchState& batch);
Status CmdRunInject(Engine& engine, BatchState& batch);

// Control commands (commands_control.cc).
Status CmdGetParam(Engine& engine, BatchState& batch);
Status CmdPrint(Engine& engine, BatchState& batch);
Status CmdPause(Engine& engine, BatchState& batch);
Status CmdRunBatch(Engine& engine, BatchState& batch);

}  // namespace varnoke
