// The engine: what batch runs share, its own working folder, and the entry that runs a batch
// script.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/injector_tables.h"
#include "engine/progress.h"
#include "engine/script_buffer.h"
#include "engine/status.h"

namespace varnoke {

class FrontEnd;
class Platform;

// Batch scripts may run each other this deep; the call beyond fails like a missing script.
constexpr int kMaxBatchNesting = 64;

class Engine {
 public:
  // The working folder starts as the process's; the process's own is never changed.
  Engine(FrontEnd& front, Platform& platform);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs a batch script: 0 when it ran to its end, 1 when it stopped early (a message has
  // been written).
  int RunBatchFile(const std::string& path);

  FrontEnd& front() { return front_; }
  Platform& platform() { return platform_; }

  // The folder that relative paths are taken against: set by WorkPath and by entering and
  // leaving a batch script.
  const std::string& WorkingFolder() const { return working_folder_; }
  // Moves the working folder to an existing folder (relative paths taken against the current
  // one); Failed, and the folder stays, when there is none (nothing is written).
  Status ChangeWorkingFolder(const std::string& path);
  // The path as the platform gets it: a relative path taken against the working folder.
  std::string Absolute(const std::string& path) const;

  // Asks the front end whether the user wants the batch stopped. The first time the answer is
  // yes it writes "Batch stopped by the user"; from then on every check fails quietly, so that
  // every batch of a nest stops.
  Status CheckStop();
  // True once a stop has been seen in the running batch.
  bool Stopped() const { return stopped_; }

  // The inject script: survives the batch that loaded it and is shared by nested batches.
  ScriptBuffer InjectScript;
  // The files the inject script was assembled from, in order (named when a run fails).
  std::vector<std::string> InjectScriptFiles;
  // The tables of the injector run (also seen by expressions between runs).
  InjectorTables Tables;
  // How many batch scripts are running inside each other right now.
  int NestingDepth = 0;
  // Progress of long file work reaches the front end at most this often.
  std::chrono::steady_clock::duration ProgressInterval = std::chrono::milliseconds(200);
  // File work moves this many bytes between two looks at the stop request.
  uint64_t StopCheckBlock = kStopCheckBlock;

 private:
  FrontEnd& front_;
  Platform& platform_;
  std::string working_folder_;
  bool stopped_ = false;
};

}  // namespace varnoke
