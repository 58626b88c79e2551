// The bytes of patch files made by hand, independently of the engine's own writers: a CRC-32
// worked out bit by bit, BPS numbers, little-endian words, and a builder of BPS patches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnoke::testing {

// The CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
inline uint32_t ReferenceCrc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A number as the BPS format writes it: seven bits a byte, the last one marked.
inline std::string BpsNumber(uint64_t value) {
  std::string bytes;
  for (;;) {
    uint8_t x = value & 0x7F;
    value >>= 7;
    if (value == 0) return bytes + static_cast<char>(0x80 | x);
    bytes.push_back(static_cast<char>(x));
    --value;
  }
}

// A 32-bit word, least significant byte first.
inline std::string Little32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// Builds BPS patches by hand (no metadata).
class BpsBuilder {
 public:
  BpsBuilder(const std::string& source, uint64_t target_size) : source_(source) {
    bytes_ = "BPS1" + BpsNumber(source.size()) + BpsNumber(target_size) + BpsNumber(0);
  }
  BpsBuilder& SourceRead(uint64_t length) { return Action(0, length); }
  BpsBuilder& TargetRead(const std::string& bytes) {
    Action(1, bytes.size());
    bytes_ += bytes;
    return *this;
  }
  BpsBuilder& SourceCopy(uint64_t length, int64_t move) { return Action(2, length).Move(move); }
  BpsBuilder& TargetCopy(uint64_t length, int64_t move) { return Action(3, length).Move(move); }
  // The sums, for the target given (the real one, or another to test the check).
  std::string Finish(const std::string& target) const {
    std::string patch =
        bytes_ + Little32(ReferenceCrc32(source_)) + Little32(ReferenceCrc32(target));
    return patch + Little32(ReferenceCrc32(patch));
  }

 private:
  BpsBuilder& Action(uint64_t kind, uint64_t length) {
    bytes_ += BpsNumber((length - 1) << 2 | kind);
    return *this;
  }
  BpsBuilder& Move(int64_t move) {
    uint64_t distance = static_cast<uint64_t>(move < 0 ? -move : move);
    bytes_ += BpsNumber(distance << 1 | (move < 0 ? 1 : 0));
    return *this;
  }

  std::string source_;
  std::string bytes_;
};

}  // namespace varnoke::testing
