#include "engine/patch/patch_match.h"

#include <algorithm>
#include <bit>

namespace varnoke {

// The same polynomial as Roll's in four lanes of every fourth byte, which the processor works
// out side by side: the windows of a whole original are hashed at about the speed of reading.
uint64_t RollingHash::Of(const uint8_t* bytes) {
  constexpr uint64_t kM2 = kMultiplier * kMultiplier;
  constexpr uint64_t kM3 = kM2 * kMultiplier;
  constexpr uint64_t kM4 = kM2 * kM2;
  uint64_t lanes[4] = {};
  for (size_t i = 0; i < kMatchWindow; i += 4) {
    for (size_t j = 0; j < 4; ++j) lanes[j] = lanes[j] * kM4 + bytes[i + j];
  }
  return lanes[0] * kM3 + lanes[1] * kM2 + lanes[2] * kMultiplier + lanes[3];
}

WindowIndex::WindowIndex(size_t capacity) : left_(capacity) {
  // Twice as many slots as windows keeps the probes short.
  size_t slots = std::bit_ceil(std::max<size_t>(capacity * 2, 64));
  slots_.resize(slots);
  marks_.resize(slots * 8 / 64);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
}

bool WindowIndex::Add(uint64_t hash, uint32_t number) {
  if (left_ == 0) return false;
  uint64_t mixed = Mix(hash);
  auto check = static_cast<uint32_t>(mixed);
  for (size_t at = mixed >> shift_, probes = 0; probes < kProbes; ++probes) {
    Slot& slot = slots_[at];
    if (slot.Number == 0) {
      marks_[MarkWord(mixed)] |= MarkBits(mixed);
      slot = {check, number + 1};
      --left_;
      return true;
    }
    if (slot.Check == check) return true;  // the first window of the hash stays
    at = (at + 1) & (slots_.size() - 1);
  }
  return true;  // a crowded neighbourhood: the window goes unindexed
}

uint64_t WindowStride(uint64_t size, uint64_t max_windows) {
  uint64_t stride = kMatchWindow;
  while (size / stride > max_windows) stride <<= 1;
  return stride;
}

}  // namespace varnoke
