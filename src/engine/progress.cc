/*
 * Add counts the bytes of a long job, reports at most once per interval and looks for a stop every
 * time; Finish closes the reporting.
 */
#include "engine/progress.h"

#include "engine/engine.h"
#include "engine/front_end.h"

namespace varnoke {

WorkProgress::WorkProgress(Engine& engine, uint64_t total)
    : engine_(engine), total_(total), last_(std::chrono::steady_clock::now()) {}

Status WorkProgress::Add(uint64_t bytes) {
  // The block that reaches the total sends no report here; that is left to Finish.
  done_ += bytes;
  auto now = std::chrono::steady_clock::now();
  // Short work says nothing: the first report comes once one interval has passed.
  if (done_ < total_ && now - last_ >= engine_.options().ProgressInterval) {
    engine_.front().ReportProgress(done_, total_);
    last_ = now;
    reported_ = true;
  }
  return engine_.CheckStop();
}

void WorkProgress::Finish() {
  if (reported_) engine_.front().ReportProgress(total_, total_);
  reported_ = false;
}

uint64_t WorkProgress::Block() const {
  return engine_.options().StopCheckBlock;
}

}  // namespace varnoke
