// GetPath, GetFile, SrcPath, DestPath, WorkPath and MakePath: the commands that set the path
// bases or use them directly.
#include "engine/batch/commands.h"
#include "engine/batch/path_resolve.h"
#include "engine/batch/prompts.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/platform.h"

namespace varnoke {
namespace {

// SrcPath and DestPath: a '#' first, whatever follows it, takes the folder last picked.
Status SetFolderBase(Engine& engine, BatchState& batch, std::string& base) {
  std::string folder;
  if (Failed(ReadOperand(engine, batch, folder))) return Status::Failed;
  if (!folder.empty() && folder[0] == '#') {
    folder = batch.GotBase;
  } else {
    WarnOfDriveLetter(engine, batch, folder);
  }
  folder = engine.platform().ScriptFileName(folder);
  // Taken against the working folder of this moment; the folder need not exist.
  base = FolderBase(folder, engine.WorkingFolder(), engine.platform().Style());
  return Status::Ok;
}

}  // namespace

Status CmdGetPath(Engine& engine, BatchState& batch) {
  std::string prompt;
  if (Failed(ReadOperand(engine, batch, prompt))) return Status::Failed;
  // Giving up stops the batch without a message: the user has just been asked.
  return PickFolder(engine.front(), batch.GotBase, prompt, engine.WorkingFolder());
}

Status CmdGetFile(Engine& engine, BatchState& batch) {
  std::string prompt;
  if (Failed(ReadOperand(engine, batch, prompt))) return Status::Failed;
  return PickFile(engine.front(), batch.GotBase, prompt, engine.WorkingFolder());
}

Status CmdSrcPath(Engine& engine, BatchState& batch) {
  return SetFolderBase(engine, batch, batch.SrcBase);
}

Status CmdDestPath(Engine& engine, BatchState& batch) {
  return SetFolderBase(engine, batch, batch.DestBase);
}

Status CmdWorkPath(Engine& engine, BatchState& batch) {
  std::string folder;
  if (Failed(ReadOperand(engine, batch, folder))) return Status::Failed;
  if (Failed(ResolveOperand(engine, batch, folder, {}, batch.TargetPath))) return Status::Failed;
  // A folder that is not there is ignored.
  [[maybe_unused]] Status moved = engine.ChangeWorkingFolder(batch.TargetPath);
  return Status::Ok;
}

Status CmdMakePath(Engine& engine, BatchState& batch) {
  std::string folder;
  if (Failed(ReadOperand(engine, batch, folder))) return Status::Failed;
  if (Failed(ResolveOperand(engine, batch, folder, batch.DestBase, batch.TargetPath))) {
    return Status::Failed;
  }
  // A folder that can't be made is no error of the batch's (one that is there already is no
  // error at all), but the user hears why.
  std::string full = engine.Absolute(batch.TargetPath);
  PlatformReason why;
  if (Failed(engine.platform().MakeDirectory(full, &why))) {
    engine.WarnBatch(batch, batch.BatchScript.TokenStart,
                     Msg(MessageId::WarnMakePath, full, std::move(why)));
  }
  return Status::Ok;
}

}  // namespace varnoke
