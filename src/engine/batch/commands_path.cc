// GetPath, GetFile, SrcPath, DestPath, WorkPath and MakePath: the commands that set the path
// bases or use them directly.
#include <cctype>
#include <string>
#include <string_view>

#include "engine/batch/commands.h"
#include "engine/batch/path_resolve.h"
#include "engine/batch/prompts.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/platform.h"

namespace varnoke {
namespace {

// Warns when a '#' operand of SrcPath or DestPath says more than "#" or "#got": "#batch\out"
// reads as if it named a folder below the script's, but takes the folder last picked.
void WarnOfPickedFolderRest(Engine& engine, BatchState& batch, const std::string& folder) {
  std::string_view prefix = "#";
  std::string_view got = "#got";
  bool is_got = folder.size() >= got.size();
  for (size_t i = 0; is_got && i < got.size(); ++i) {
    is_got = std::tolower(static_cast<unsigned char>(folder[i])) == got[i];
  }
  if (is_got) prefix = std::string_view(folder).substr(0, got.size());
  if (folder.size() == prefix.size()) return;
  engine.WarnBatch(batch, batch.BatchScript.TokenStart,
                   Msg(MessageId::WarnPickedFolderRest, batch.CommandWord,
                       folder.substr(prefix.size()), std::string(prefix)));
}

// SrcPath and DestPath: a '#' first, whatever follows it, takes the folder last picked.
Status SetFolderBase(Engine& engine, BatchState& batch, std::string& base) {
  std::string folder;
  if (Failed(ReadFileName(engine, batch, folder))) return Status::Failed;
  if (!folder.empty() && folder[0] == '#') {
    WarnOfPickedFolderRest(engine, batch, folder);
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
  if (Failed(ReadFileName(engine, batch, folder))) return Status::Failed;
  if (Failed(ResolveOperand(engine, batch, folder, {}, batch.TargetPath))) return Status::Failed;
  // A folder that is not there leaves the working folder as it is, and the batch goes on; but
  // every relative name after it means other files than the script's author had in mind.
  if (Failed(engine.ChangeWorkingFolder(batch.TargetPath))) {
    engine.WarnBatch(batch, batch.BatchScript.TokenStart,
                     Msg(MessageId::WarnNoWorkFolder, engine.Absolute(batch.TargetPath),
                         engine.WorkingFolder()));
  }
  return Status::Ok;
}

Status CmdMakePath(Engine& engine, BatchState& batch) {
  std::string folder;
  if (Failed(ReadFileName(engine, batch, folder))) return Status::Failed;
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
