// GetPath, GetFile, SrcPath, DestPath, WorkPath and MakePath: the commands that set the path
// bases or use them directly.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/path_resolve.h"
#include "engine/prompts.h"

namespace varnoke {
namespace {

// SrcPath and DestPath: a '#' first, whatever follows it, takes the folder last picked.
bool SetFolderBase(Engine& engine, BatchState& batch, std::string& base) {
  std::string folder;
  if (!ReadOperand(engine, batch, folder)) return false;
  if (!folder.empty() && folder[0] == '#') folder = batch.GotBase;
  Host& host = engine.host();
  // Taken against the working directory of this moment; the folder need not exist.
  base = FolderBase(folder, host.CurrentDirectory(), host.Style());
  return true;
}

}  // namespace

bool CmdGetPath(Engine& engine, BatchState& batch) {
  std::string prompt;
  if (!ReadOperand(engine, batch, prompt)) return false;
  // Giving up stops the batch without a message: the user has just been asked.
  return PickFolder(engine.host(), batch.GotBase, prompt);
}

bool CmdGetFile(Engine& engine, BatchState& batch) {
  std::string prompt;
  if (!ReadOperand(engine, batch, prompt)) return false;
  return PickFile(engine.host(), batch.GotBase, prompt);
}

bool CmdSrcPath(Engine& engine, BatchState& batch) {
  return SetFolderBase(engine, batch, batch.SrcBase);
}

bool CmdDestPath(Engine& engine, BatchState& batch) {
  return SetFolderBase(engine, batch, batch.DestBase);
}

bool CmdWorkPath(Engine& engine, BatchState& batch) {
  std::string folder;
  if (!ReadOperand(engine, batch, folder)) return false;
  if (!ResolveOperand(engine, batch, folder, {}, batch.TargetPath)) return false;
  engine.host().ChangeDirectory(batch.TargetPath);  // a folder that is not there is ignored
  return true;
}

bool CmdMakePath(Engine& engine, BatchState& batch) {
  std::string folder;
  if (!ReadOperand(engine, batch, folder)) return false;
  if (!ResolveOperand(engine, batch, folder, batch.DestBase, batch.TargetPath)) return false;
  engine.host().MakeDirectory(batch.TargetPath);  // an existing folder is no error
  return true;
}

}  // namespace varnoke
