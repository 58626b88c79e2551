/*
 * Hashes a name to a starting slot and walks forward to the name or a free slot. Insert, Find and
 * Rehash share that walk, which ends because at least half the slots stay free.
 */
#include "engine/script/name_map.h"

#include <functional>

namespace varnoke {
namespace {

size_t HashOf(std::string_view name) {
  return std::hash<std::string_view>{}(name);
}

uint32_t HighBits(size_t hash) {
  return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
}

}  // namespace

void NameMap::Clear() {
  slots_.clear();
  used_ = 0;
}

void NameMap::Reserve(size_t count) {
  // For 20 names, 42 slots are needed, so the capacity becomes 64.
  size_t capacity = 16;
  while (capacity < 2 * count + 2) capacity *= 2;
  if (capacity > slots_.size()) Rehash(capacity);
}

bool NameMap::Insert(std::string_view name, uint32_t value) {
  // Grows before probing: with 16 slots, the ninth name doubles them to 32.
  if (2 * (used_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  size_t hash = HashOf(name);
  Slot& slot = slots_[SlotFor(name, hash)];
  if (slot.Used) return false;
  slot = Slot{name, value, HighBits(hash), true};
  ++used_;
  return true;
}

int64_t NameMap::Find(std::string_view name) const {
  // Also covers a table without slots, where SlotFor's mask would be wrong.
  if (used_ == 0) return -1;
  const Slot& slot = slots_[SlotFor(name, HashOf(name))];
  return slot.Used ? int64_t{slot.Value} : -1;
}

size_t NameMap::SlotFor(std::string_view name, size_t hash) const {
  size_t mask = slots_.size() - 1;
  uint32_t high = HighBits(hash);
  // The mask wraps the walk: with 16 slots, 15 is followed by 0.
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.Used || (slot.Hash == high && slot.Name == name)) return at;
  }
}

void NameMap::Rehash(size_t capacity) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(capacity, Slot{});
  for (const Slot& slot : old) {
    if (slot.Used) slots_[SlotFor(slot.Name, HashOf(slot.Name))] = slot;
  }
}

}  // namespace varnoke
