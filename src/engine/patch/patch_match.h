// Finding where bytes of the modified file were before: a hash of a short window, and an index
// from the hashes of windows at every stride-th offset of a file to those offsets. A window found
// through the index is a place to start comparing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnoke {

// The bytes a hash covers.
inline constexpr size_t kMatchWindow = 32;

// The hash of the kMatchWindow bytes at bytes: their eight-byte words, each times a constant of
// its own and turned by its own distance, so that every byte reaches the high bits the index
// uses. A few multiplications a window: the new bytes' windows are hashed one by one.
uint64_t WindowHash(const uint8_t* bytes);

// Window hashes to window numbers (the window's offset over the stride). Each slot holds a
// check of the hash beside the number, so most lookups that find nothing read no file. When
// two windows share a hash the first one stays; a full index takes no more.
class WindowIndex {
 public:
  // Room for capacity windows, at most kMostWindows.
  static constexpr size_t kMostWindows = size_t{1} << 20;
  explicit WindowIndex(size_t capacity);

  // Adds a window; false when the index is full.
  bool Add(uint64_t hash, uint32_t number);
  // The number of a window added with the hash, if any.
  bool Find(uint64_t hash, uint32_t& number) const {
    uint64_t mixed = Mix(hash);
    if (!Marked(mixed)) return false;
    auto check = static_cast<uint32_t>(mixed);
    // The shifted hash is below the number of slots, so it fits a size_t on any target.
    for (auto at = static_cast<size_t>(mixed >> shift_), probes = size_t{0}; probes < kProbes;
         ++probes) {
      const Slot& slot = slots_[at];
      if (slot.Number == 0) return false;
      if (slot.Check == check) {
        number = slot.Number - 1;
        return true;
      }
      at = (at + 1) & (slots_.size() - 1);
    }
    return false;
  }
  // False when Find of the hash finds nothing, from the index's marks alone.
  bool MayHold(uint64_t hash) const { return Marked(Mix(hash)); }
  // The same in two steps: where the hash's marks would be (which the index's size alone
  // decides, so that another thread may work it out while windows are added), in 30 bits; then
  // whether they are there.
  static constexpr uint32_t kMarkKeyBits = 30;
  uint32_t MarkKey(uint64_t hash) const {
    uint64_t mixed = Mix(hash);
    return static_cast<uint32_t>(MarkWord(mixed) << 12 | ((mixed >> 32) & 63) << 6 |
                                 ((mixed >> 38) & 63));
  }
  bool MayHoldKey(uint32_t key) const {
    uint64_t bits = uint64_t{1} << ((key >> 6) & 63) | uint64_t{1} << (key & 63);
    return (marks_[key >> 12] & bits) == bits;
  }
  // Asks for the index's word that Find of the hash reads first, ahead of the Find.
  void Prefetch(uint64_t hash) const {
#if defined(__GNUC__)
    __builtin_prefetch(&marks_[MarkWord(Mix(hash))]);
#else
    (void)hash;
#endif
  }

 private:
  struct Slot {
    uint32_t Check = 0;
    uint32_t Number = 0;  // the window's number plus one; 0 for an empty slot
  };
  // Slots looked at from a hash's own on.
  static constexpr size_t kProbes = 8;

  // Two bits of a word for every hash added, in a table small enough to stay in the
  // processor's cache: nearly every lookup of bytes found nowhere ends there, without the
  // read of a slot, which would come from memory.
  size_t MarkWord(uint64_t mixed) const {
    return (mixed >> 12) & (marks_.size() - 1);
  }
  static uint64_t MarkBits(uint64_t mixed) {
    return uint64_t{1} << ((mixed >> 32) & 63) | uint64_t{1} << ((mixed >> 38) & 63);
  }
  bool Marked(uint64_t mixed) const {
    uint64_t bits = MarkBits(mixed);
    return (marks_[MarkWord(mixed)] & bits) == bits;
  }

  static uint64_t Mix(uint64_t hash) {
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
  }

  std::vector<Slot> slots_;
  std::vector<uint64_t> marks_;  // eight bits a slot
  unsigned shift_;               // of a mixed hash, to a slot
  size_t left_;                  // windows that may still be added
};

// The stride of the windows indexed over a file of size bytes, with at most max_windows of
// them: a power of two, at least kMatchWindow.
uint64_t WindowStride(uint64_t size, uint64_t max_windows);

}  // namespace varnoke
