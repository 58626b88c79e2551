// The words of long file work's progress: how much of how much, and the rate. The console's
// progress line and the windows' progress bar say the same.
#pragma once

#include <cstdint>
#include <string>

namespace varnoke {

// The text for done of total bytes after seconds ("512 of 1024 MiB (50%), 256 MiB/s").
std::string ProgressText(uint64_t done, uint64_t total, double seconds);

}  // namespace varnoke
