// A block of memory for data on its way between files, aligned to a page: the kernel copies a
// page-aligned buffer in and out faster than one that starts anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

namespace varnoke {

class AlignedBlock {
 public:
  static constexpr size_t kAlignment = 4096;

  explicit AlignedBlock(size_t size)
      : data_(static_cast<uint8_t*>(
            ::operator new (size == 0 ? 1 : size, std::align_val_t{kAlignment}))),
        size_(size) {}
  ~AlignedBlock() { ::operator delete (data_, std::align_val_t{kAlignment}); }
  AlignedBlock(const AlignedBlock&) = delete;
  AlignedBlock& operator=(const AlignedBlock&) = delete;

  uint8_t* data() { return data_; }
  size_t size() const { return size_; }
  // The first length bytes (at most size()).
  std::span<uint8_t> first(size_t length) { return {data_, length}; }

 private:
  uint8_t* data_;
  size_t size_;
};

}  // namespace varnoke
