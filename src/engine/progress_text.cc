/*
 * Turns byte counts and a time into one line of MiB, percent and rate.
 */
#include "engine/progress_text.h"

#include <cstdio>

#include "engine/messages.h"

namespace varnoke {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

std::string ProgressText(uint64_t done, uint64_t total, double seconds) {
  // An empty job, 0 of 0, counts as 100% done.
  double percent =
      total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
  // With no time passed the rate is 0.
  double rate = seconds > 0 ? static_cast<double>(done) / kMiB / seconds : 0;
  char text[128];
  std::snprintf(text, sizeof text, msg::kProgressLine, static_cast<double>(done) / kMiB,
                static_cast<double>(total) / kMiB, percent, rate);
  return text;
}

}  // namespace varnoke
