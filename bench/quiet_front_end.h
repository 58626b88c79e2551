// What the benchmark programs run with: the real platform, and a front end that keeps the
// output in memory, waits for no key, cancels every prompt and never asks for a stop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/front_end.h"
#include "platform/native_platform.h"

namespace varnoke::bench {

class QuietFrontEnd : public FrontEnd {
 public:
  void WriteOutput(std::string_view text) override { output.append(text); }
  void WriteDiagnostic(std::string_view text) override { output.append(text); }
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

  std::string output;  // everything the engine wrote
};

}  // namespace varnoke::bench
