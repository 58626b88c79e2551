// The CRC-32 sums of engine/patch/background_crc.h for a build without threads (the web page: a
// page opened from a folder gets no shared memory, so no threads): each block is summed as it
// is handed over, and the waits have nothing to wait for.
#include "engine/patch/background_crc.h"
#include "engine/patch/patch_stream.h"

namespace varnoke {

BackgroundCrc::BackgroundCrc() = default;

BackgroundCrc::~BackgroundCrc() = default;

void BackgroundCrc::Add(std::span<const uint8_t> bytes) {
  crc_ = Crc32(crc_, bytes);
  ++added_;
  summed_ = added_;
}

void BackgroundCrc::WaitFor(uint64_t) {}

uint32_t BackgroundCrc::Sum() {
  return crc_;
}

void BackgroundCrc::Run() {}

}  // namespace varnoke
