// The CRC-32 of two pieces put together from the pieces' own, as the BPS maker sums an
// original read in two halves at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/patch/patch_stream.h"

namespace varnoke {
namespace {

TEST(Crc32CombineTest, GivesTheSumOfTheWhole) {
  std::vector<uint8_t> bytes(100000);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345;
    byte = static_cast<uint8_t>(state >> 24);
  }
  std::span<const uint8_t> all(bytes);
  uint32_t whole = Crc32(0, all);
  for (size_t split : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}, size_t{65537}, size_t{99999},
                       bytes.size()}) {
    uint32_t first = Crc32(0, all.first(split));
    uint32_t second = Crc32(0, all.subspan(split));
    EXPECT_EQ(Crc32Combine(first, second, bytes.size() - split), whole) << "split at " << split;
  }
}

}  // namespace
}  // namespace varnoke
