// The CRC-32 of the patch formats, from libdeflate: it uses the processor's carry-less multiply
// where there is one, about twice as fast as the table-driven sum.
#include <libdeflate.h>

#include "engine/patch/patch_stream.h"

namespace varnoke {

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace varnoke
