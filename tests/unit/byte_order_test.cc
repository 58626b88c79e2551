// The rounding of a size to the whole groups a swap by groups covers: sizes on and between
// group ends, a straight copy's group of 1, and a 32-bit size near 4 GiB that rounds past it.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/byte_order.h"

namespace varnoke {
namespace {

struct RoundCase {
  uint64_t Size;
  uint64_t Group;
  uint64_t Rounded;
};

constexpr RoundCase kRoundCases[] = {
    {0, 2, 0},
    {1, 2, 2},
    {2, 2, 2},
    {3, 2, 4},
    {5, 4, 8},
    {8, 4, 8},
    {7, 1, 7},
    {0xFFFFFFFFu, 2, 0x100000000u},
    {0xFFFFFFFDu, 4, 0x100000000u},
};

TEST(ByteOrderTest, RoundUpToGroupsGivesWholeGroups) {
  for (const RoundCase& c : kRoundCases) {
    EXPECT_EQ(RoundUpToGroups(c.Size, c.Group), c.Rounded) << c.Size << " in groups of " << c.Group;
  }
}

}  // namespace
}  // namespace varnoke
