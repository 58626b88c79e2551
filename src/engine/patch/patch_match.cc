#include "engine/patch/patch_match.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace varnoke {

uint64_t WindowHash(const uint8_t* bytes) {
  static_assert(kMatchWindow == 32);
  uint64_t words[4];
  std::memcpy(words, bytes, sizeof words);
  return words[0] * 0x9E3779B97F4A7C15ull + std::rotl(words[1] * 0xC2B2AE3D27D4EB4Full, 17) +
         std::rotl(words[2] * 0x165667B19E3779F9ull, 34) +
         std::rotl(words[3] * 0xD6E8FEB86659FD93ull, 51);
}

WindowIndex::WindowIndex(size_t capacity) : left_(std::min(capacity, kMostWindows)) {
  // Twice as many slots as windows keeps the probes short; the marks' words of as many then
  // take the 18 bits a mark key leaves them.
  static_assert((kMostWindows * 2 * 8 / 64) << 12 <= (size_t{1} << kMarkKeyBits));
  size_t slots = std::bit_ceil(std::max<size_t>(left_ * 2, 64));
  slots_.resize(slots);
  marks_.resize(slots * 8 / 64);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
}

bool WindowIndex::Add(uint64_t hash, uint32_t number) {
  if (left_ == 0) return false;
  uint64_t mixed = Mix(hash);
  auto check = static_cast<uint32_t>(mixed);
  for (auto at = static_cast<size_t>(mixed >> shift_), probes = size_t{0}; probes < kProbes;
       ++probes) {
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
