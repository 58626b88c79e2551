// The handlers of the batch commands, one file per group of commands.
#pragma once

#include "engine/batch.h"

namespace varnoke {

// Path commands (commands_path.cc).
bool CmdGetPath(Engine& engine, BatchState& batch);
bool CmdGetFile(Engine& engine, BatchState& batch);
bool CmdSrcPath(Engine& engine, BatchState& batch);
bool CmdDestPath(Engine& engine, BatchState& batch);
bool CmdWorkPath(Engine& engine, BatchState& batch);
bool CmdMakePath(Engine& engine, BatchState& batch);

// File commands (commands_file.cc).
bool CmdLoadFile(Engine& engine, BatchState& batch);
bool CmdExtract(Engine& engine, BatchState& batch);
bool CmdCopy(Engine& engine, BatchState& batch);
bool CmdExtern(Engine& engine, BatchState& batch);

// Inject commands (commands_inject.cc).
bool CmdLoadInject(Engine& engine, BatchState& batch);
bool CmdAddInject(Engine& engine, BatchState& batch);
bool CmdRunInject(Engine& engine, BatchState& batch);

// Control commands (commands_control.cc).
bool CmdGetParam(Engine& engine, BatchState& batch);
bool CmdPrint(Engine& engine, BatchState& batch);
bool CmdPause(Engine& engine, BatchState& batch);
bool CmdRunBatch(Engine& engine, BatchState& batch);

}  // namespace varnoke
