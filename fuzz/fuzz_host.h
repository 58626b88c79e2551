// What a fuzzed run works with: a platform in memory (files in a map, commands only recorded,
// outputs capped so a script can't run the machine out of memory) and a front end that reads
// every text it gets, cancels every prompt and never asks for a stop.
#pragma once

#include <cstdint>

#include "support/memory_platform.h"
#include "support/quiet_front_end.h"

namespace varnoke::fuzzing {

// Keeps none of what it reads: a fuzzed script may write without end.
class FuzzFrontEnd : public testing::QuietFrontEnd {
 public:
  FuzzFrontEnd() { keep_output = false; }
};

// The folder a fuzzed run starts in.
inline constexpr char kFuzzFolder[] = "/fuzz";
// Every output file together may hold this many bytes; writes beyond fail like a full disk.
inline constexpr uint64_t kOutputBudget = uint64_t{16} << 20;

struct FuzzHost {
  // The disk says it has that much free, so that a patch that claims more is refused at once.
  FuzzHost() {
    platform.output_budget = kOutputBudget;
    platform.free_space = kOutputBudget;
  }
  FuzzFrontEnd front;
  testing::MemoryPlatform platform{kFuzzFolder};
};

}  // namespace varnoke::fuzzing
