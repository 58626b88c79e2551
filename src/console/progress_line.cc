#include "console/progress_line.h"

#include "engine/progress_text.h"

namespace varnoke {
namespace {

// Work that takes less than this shows no line.
constexpr auto kQuietFor = std::chrono::seconds(1);

}  // namespace

std::string ProgressLine::Text(uint64_t done, uint64_t total, double seconds) {
  return ProgressText(done, total, seconds);
}

void ProgressLine::Report(uint64_t done, uint64_t total) {
  auto now = std::chrono::steady_clock::now();
  if (!working_) {
    working_ = true;
    started_ = now;
  }
  if (done >= total) {
    Clear();
    working_ = false;
    return;
  }
  if (now - started_ < kQuietFor) return;
  double seconds = std::chrono::duration<double>(now - started_).count();
  // A carriage return, the text, and the rest of the old line erased.
  std::fprintf(stream_, "\r%s\033[K", Text(done, total, seconds).c_str());
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace varnoke
