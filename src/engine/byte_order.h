// The order words Swap16 and Swap32 and the byte-group reversal they ask for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace varnoke {

// The size of the groups an order word reverses: 2 for "Swap16", 4 for "Swap32", 0 for any
// other word (matched exactly).
unsigned OrderWordGroup(std::string_view word);

// size rounded up to whole groups of group bytes (group at least 1): what a swap by groups
// writes for size bytes, or reads to turn a stretch around whole. 64-bit, so that a 32-bit size
// near 4 GiB rounds up past it.
constexpr uint64_t RoundUpToGroups(uint64_t size, uint64_t group) {
  return (size + group - 1) / group * group;
}

// Reverses the bytes of every whole group of group bytes in place (group 2 or 4; others leave
// the bytes as they are). A partial group at the end is left alone.
void SwapGroups(std::span<uint8_t> bytes, unsigned group);

}  // namespace varnoke
