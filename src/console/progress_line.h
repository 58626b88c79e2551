// The progress of long file work as one line on a terminal: how much of how much, and the
// rate, rewritten in place and cleared when the work is done. Work that ends within about a
// second shows nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace varnoke {

class ProgressLine {
 public:
  // The line goes to stream, which must be a terminal.
  explicit ProgressLine(std::FILE* stream) : stream_(stream) {}

  // Work has done of total bytes (done == total: it is over).
  void Report(uint64_t done, uint64_t total);
  // Takes the line away, so that other text starts on a clean line.
  void Clear();

  // The text of the line for done of total bytes after seconds (the windows say the same).
  static std::string Text(uint64_t done, uint64_t total, double seconds);

 private:
  std::FILE* stream_;
  bool working_ = false;  // a piece of work is under way
  bool shown_ = false;    // the line is on the terminal
  std::chrono::steady_clock::time_point started_;
};

}  // namespace varnoke
