// The handlers of the batch commands, one file per group of commands.
#pragma once

#include <memory>
#include <string>

#include "engine/batch/batch.h"
#include "engine/platform.h"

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
// Opens an input file; one named with other capitals is found too, as on Windows. Null when
// there is none.
std::unique_ptr<InputFile> OpenInputFile(Engine& engine, const std::string& path);
// Starts the output file target (as the script named it, resolved) for size bytes; full_path
// becomes the full path of the file it goes to. Null, after the two "Can't write file" lines
// and the system's reason, when it can't be made.
std::unique_ptr<OutputFile> CreateOutputFile(Engine& engine, const std::string& target,
                                             uint64_t size, std::string& full_path);

// Patch commands (commands_patch.cc).
Status CmdMakePatch(Engine& engine, BatchState& batch);
Status CmdApplyPatch(Engine& engine, BatchState& batch);

// Inject commands (commands_inject.cc).
Status CmdLoadInject(Engine& engine, BatchState& batch);
Status CmdAddInject(Engine& engine, BatchState& batch);
Status CmdRunInject(Engine& engine, BatchState& batch);

// Text commands (commands_text.cc).
Status CmdDumpText(Engine& engine, BatchState& batch);

// Control commands (commands_control.cc).
Status CmdGetParam(Engine& engine, BatchState& batch);
Status CmdPrint(Engine& engine, BatchState& batch);
Status CmdPause(Engine& engine, BatchState& batch);
Status CmdRunBatch(Engine& engine, BatchState& batch);

}  // namespace varnoke
