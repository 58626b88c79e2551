// A platform that passes everything to another one and lets a test act at given moments of the
// outputs made through it: after each write, and when a commit begins (a stop that comes
// while the new file is flushed and put in place). Over the memory platform or the real disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/forwarding_platform.h"
#include "engine/platform.h"

namespace varnoke::testing {

class HookedPlatform : public ForwardingPlatform {
 public:
  explicit HookedPlatform(Platform& inner) : ForwardingPlatform(inner) {}

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, uint64_t size,
                                           PlatformReason* why) override;

  // After each Write or CopyFrom of an output that went through: its path (as CreateOutput
  // got it) and how many bytes it holds now.
  std::function<void(const std::string& path, uint64_t written)> on_write;
  // When an output's Commit begins, before the other platform's commit runs.
  std::function<void(const std::string& path)> on_commit;
};

}  // namespace varnoke::testing
