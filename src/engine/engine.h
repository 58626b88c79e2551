// The engine: what batch runs share, and the entry that runs a batch script.
#pragma once

#include <string>
#include <vector>

#include "engine/injector_tables.h"
#include "engine/script_buffer.h"

namespace varnoke {

class Host;

// Batch scripts may run each other this deep; the call beyond fails like a missing script.
constexpr int kMaxBatchNesting = 64;

class Engine {
 public:
  explicit Engine(Host& host) : host_(host) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs a batch script: 0 when it ran to its end, 1 when it stopped early (a message has
  // been written).
  int RunBatchFile(const std::string& path);

  Host& host() { return host_; }

  // The inject script: survives the batch that loaded it and is shared by nested batches.
  ScriptBuffer InjectScript;
  // The files the inject script was assembled from, in order (named when a run fails).
  std::vector<std::string> InjectScriptFiles;
  // The tables of the injector run (also seen by expressions between runs).
  InjectorTables Tables;
  // How many batch scripts are running inside each other right now.
  int NestingDepth = 0;

 private:
  Host& host_;
};

}  // namespace varnoke
