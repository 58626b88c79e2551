// Names to numbers in one flat table (open addressing): no allocation per name, and a name is
// found in one or two cache lines. The map keeps views of the names: their bytes must stay
// where they are while the map is in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnoke {

class NameMap {
 public:
  // Empties the map.
  void Clear();
  // Makes room for count names, so that filling it to there moves nothing.
  void Reserve(size_t count);
  // Adds name with value unless the name is there already (the first one stays); true when
  // it was added. An empty name is a name like any other.
  bool Insert(std::string_view name, uint32_t value);
  // The value of name, or -1 when it is not there.
  int64_t Find(std::string_view name) const;
  size_t Size() const { return used_; }

 private:
  struct Slot {
    std::string_view Name;
    uint32_t Value = 0;
    uint32_t Hash = 0;  // the name's hash, high bits: most other names are told apart by it
    bool Used = false;
  };
  // The slot that holds name (of the given hash), or the free one where it would go (slots_ is
  // not empty).
  size_t SlotFor(std::string_view name, size_t hash) const;
  void Rehash(size_t capacity);

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  size_t used_ = 0;
};

}  // namespace varnoke
