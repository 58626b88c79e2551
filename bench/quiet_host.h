// The host of the benchmark programs: the real platform services, output kept in memory,
// no key waits, every prompt cancelled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform_host.h"

namespace varnoke::bench {

class QuietHost : public PlatformHost {
 public:
  void WriteOutput(std::string_view text) override { output.append(text); }
  void WaitForKey() override {}
  std::optional<std::string> BrowseForFolder(const std::string&) override { return {}; }
  std::optional<std::string> FileDialog(const std::string&,
                                        const std::vector<FileFilter>&) override {
    return {};
  }
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }

  std::string output;  // everything the engine wrote
};

}  // namespace varnoke::bench
