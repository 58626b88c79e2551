#include "engine/engine.h"

#include "engine/batch.h"
#include "engine/front_end.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "engine/platform.h"

namespace varnoke {

Engine::Engine(FrontEnd& front, Platform& platform)
    : front_(front), platform_(platform), working_folder_(platform.CurrentDirectory()) {}

Status Engine::ChangeWorkingFolder(const std::string& path) {
  std::optional<std::string> folder = platform_.ExistingFolder(Absolute(path));
  if (!folder) return Status::Failed;
  working_folder_ = std::move(*folder);
  return Status::Ok;
}

std::string Engine::Absolute(const std::string& path) const {
  return AbsolutePath(path, working_folder_, platform_.Style());
}

Status Engine::CheckStop() {
  if (stopped_) return Status::Failed;
  if (!front_.StopRequested()) return Status::Ok;
  stopped_ = true;
  OutputLine(front_, msg::kBatchStopped);
  return Status::Failed;
}

int Engine::RunBatchFile(const std::string& path) {
  if (NestingDepth == 0) stopped_ = false;  // a new run from the front end
  if (NestingDepth >= kMaxBatchNesting) {
    OutputLine(front_, Format(msg::kNestingTooDeep, path.c_str(), kMaxBatchNesting));
    return 1;
  }
  BatchState batch;
  batch.SavedDir = working_folder_;
  batch.BatchBase = FullPath(path, batch.SavedDir, platform_.Style());
  // The script is the file that path names against the folder current at the call.
  Status loaded = LoadScript(platform_, Absolute(path), batch.BatchScript);
  // A folder that is not there leaves the working folder where it is.
  [[maybe_unused]] Status entered = ChangeWorkingFolder(batch.BatchBase);
  if (Failed(loaded) || batch.BatchScript.Size() == 0) {
    OutputLine(front_, Format(msg::kCantFindBatchFile, path.c_str()));
    return 1;
  }
  StartReading(batch.BatchScript);

  ++NestingDepth;
  Status ran = RunCommands(*this, batch);
  --NestingDepth;
  if (Failed(ran)) return 1;

  ReleaseScript(batch.BatchScript);
  [[maybe_unused]] Status restored = ChangeWorkingFolder(batch.SavedDir);
  return 0;
}

}  // namespace varnoke
