#include "console/progress_line.h"

#include "engine/messages.h"

namespace varnoke {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// Work that takes less than this shows no line.
constexpr auto kQuietFor = std::chrono::seconds(1);

}  // namespace

std::string ProgressLine::Text(uint64_t done, uint64_t total, double seconds) {
  double percent =
      total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
  double rate = seconds > 0 ? static_cast<double>(done) / kMiB / seconds : 0;
  char text[128];
  std::snprintf(text, sizeof text, msg::kProgressLine, static_cast<double>(done) / kMiB,
                static_cast<double>(total) / kMiB, percent, rate);
  return text;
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
