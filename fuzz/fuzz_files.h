// The files every fuzzed run finds in its in-memory folder.
#pragma once

#include "support/memory_platform.h"

namespace varnoke::fuzzing {

// game.bin (4 KiB), inject.txt (a small valid inject script), patch.bin (37 bytes),
// odd.bin (3 bytes), font.tbl (a table file) and sub/b.txt (a nested batch), all in /fuzz.
void AddSampleFiles(testing::MemoryPlatform& platform);

}  // namespace varnoke::fuzzing
