// Finding where bytes of the modified file were before: a hash of a short window that rolls
// along a byte at a time, and an index from the hashes of windows at every stride-th offset of
// a file to those offsets. A window found through the index is a place to start comparing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnoke {

// The bytes a hash covers.
inline constexpr size_t kMatchWindow = 32;

// The hash of kMatchWindow bytes, a polynomial in the bytes.
class RollingHash {
 public:
  // The hash of the window that starts at bytes.
  static uint64_t Of(const uint8_t* bytes);

  // Forgets every byte.
  void Reset() {
    value_ = 0;
    count_ = 0;
  }
  // Takes in the next byte; leaving is the byte that drops out of the window (read only once
  // the window is full).
  void Roll(uint8_t entering, uint8_t leaving) {
    value_ = value_ * kMultiplier + entering;
    if (count_ >= kMatchWindow) {
      value_ -= leaving * kDropped;
    } else {
      ++count_;
    }
  }
  // True once a whole window has gone in.
  bool Full() const { return count_ >= kMatchWindow; }
  // The hash of the last kMatchWindow bytes.
  uint64_t Value() const { return value_; }
  // How many bytes are in the window: the leaving byte of Roll is needed once this is full.
  size_t Count() const { return count_; }

 private:
  static_assert(kMatchWindow % 4 == 0);
  static constexpr uint64_t kMultiplier = 0x100000001B3ull * 0x9E3779B1ull | 1;
  // The factor of the byte that leaves: kMultiplier to the window's length.
  static constexpr uint64_t kDropped = [] {
    uint64_t result = 1;
    for (size_t i = 0; i < kMatchWindow; ++i) result *= kMultiplier;
    return result;
  }();

  uint64_t value_ = 0;
  size_t count_ = 0;
};

// Window hashes to window numbers (the window's offset over the stride). Each slot holds a
// check of the hash beside the number, so most lookups that find nothing read no file. When
// two windows share a hash the first one stays; a full index takes no more.
class WindowIndex {
 public:
  // Room for capacity windows.
  explicit WindowIndex(size_t capacity);

  // Adds a window; false when the index is full.
  bool Add(uint64_t hash, uint32_t number);
  // The number of a window added with the hash, if any.
  bool Find(uint64_t hash, uint32_t& number) const {
    uint64_t mixed = Mix(hash);
    if (!Marked(mixed)) return false;
    auto check = static_cast<uint32_t>(mixed);
    for (size_t at = mixed >> shift_, probes = 0; probes < kProbes; ++probes) {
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
