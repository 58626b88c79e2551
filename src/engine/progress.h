// Long file work (copies, extracts, includes, the image write): counts the bytes done, tells
// the front end now and then, and asks for a stop between blocks.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/status.h"

namespace varnoke {

class Engine;

// Bytes that file work moves between two looks at the stop request: large enough for the
// kernel's copy to run at full speed, small enough for a stop to be felt at once.
constexpr uint64_t kStopCheckBlock = uint64_t{64} << 20;

class WorkProgress {
 public:
  WorkProgress(Engine& engine, uint64_t total);
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // Counts bytes as done. Failed (after the stop message) when the user asked to stop.
  Status Add(uint64_t bytes);
  // The work is complete: a last report with done == total, when any report was made.
  void Finish();
  // How many bytes to move before the next Add.
  uint64_t Block() const;

 private:
  Engine& engine_;
  uint64_t total_;
  uint64_t done_ = 0;
  std::chrono::steady_clock::time_point last_;
  bool reported_ = false;
};

}  // namespace varnoke
