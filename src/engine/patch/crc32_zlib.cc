// The CRC-32 of the patch formats, from zlib: for a system that has no libdeflate.
#include <zlib.h>

#include <algorithm>

#include "engine/patch/patch_stream.h"

namespace varnoke {

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  uLong value = crc;
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // zlib counts in uInt; large spans go in pieces.
    uInt piece = static_cast<uInt>(std::min<size_t>(left, size_t{1} << 30));
    value = crc32(value, data, piece);
    data += piece;
    left -= piece;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace varnoke
