// What a fuzzed run works with: a platform in memory (files in a map, commands only recorded,
// outputs capped so a script can't run the machine out of memory) and a front end that reads
// every text it gets, cancels every prompt and never asks for a stop.
#pragma once

#include <cstdint>

#include "engine/front_end.h"
#include "support/memory_platform.h"

namespace varnoke::fuzzing {

class FuzzFrontEnd : public FrontEnd {
 public:
  void WriteOutput(std::string_view text) override { Read(text); }
  void WriteDiagnostic(std::string_view text) override { Read(text); }
  void WaitForKey() override {}
  std::optional<std::string> BrowseForFolder(const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> FileDialog(const std::string&, const std::vector<FileFilter>&,
                                        const std::string&) override {
    return {};
  }
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void ReportProgress(uint64_t, uint64_t) override {}
  bool StopRequested() override { return false; }

  size_t output_chars = 0;

 private:
  // The text itself is of no interest; reading it checks that it is valid memory.
  void Read(std::string_view text) {
    for (char c : text) output_chars += c != '\0';
  }
};

// The folder a fuzzed run starts in.
inline constexpr char kFuzzFolder[] = "/fuzz";
// Every output file together may hold this many bytes; writes beyond fail like a full disk.
inline constexpr uint64_t kOutputBudget = uint64_t{16} << 20;

struct FuzzHost {
  FuzzHost() { platform.output_budget = kOutputBudget; }
  FuzzFrontEnd front;
  testing::MemoryPlatform platform{kFuzzFolder};
};

}  // namespace varnoke::fuzzing
