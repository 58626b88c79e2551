#include "engine/patch/patch_diff.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/aligned_block.h"
#include "engine/patch/background_crc.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// Blocks of each file in flight while their CRC-32s are worked out beside the reading.
constexpr size_t kCrcRing = 4;

// The blocks a file is read into, in turn. With CRCs, a block is read into again only once
// its sum has taken the bytes it held.
class BlockRing {
 public:
  BlockRing(size_t count, size_t size) {
    for (size_t i = 0; i < count; ++i) blocks_.push_back(std::make_unique<AlignedBlock>(size));
  }
  // The block for the file's block number; waits for crc (if any) to be done with it.
  AlignedBlock& For(uint64_t number, BackgroundCrc* crc) {
    if (crc != nullptr && number >= blocks_.size()) crc->WaitFor(number - blocks_.size() + 1);
    return *blocks_[number % blocks_.size()];
  }

 private:
  std::vector<std::unique_ptr<AlignedBlock>> blocks_;
};

// The length of the start of a and b where every byte differs.
size_t DifferentPrefix(const uint8_t* a, const uint8_t* b, size_t length) {
  size_t i = 0;
  while (i < length && a[i] != b[i]) ++i;
  return i;
}

}  // namespace

size_t EqualPrefix(const uint8_t* a, const uint8_t* b, size_t length) {
  constexpr size_t kWide = 256;
  size_t i = 0;
  while (i + kWide <= length && std::memcmp(a + i, b + i, kWide) == 0) i += kWide;
  while (i + 8 <= length) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
    i += 8;
  }
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

uint64_t ScanLength(const InputFile& original, const InputFile& modified, bool sums) {
  uint64_t covered = std::min(original.Size(), modified.Size());
  return modified.Size() + (sums ? original.Size() : covered);
}

PatchOutcome ScanDifferences(InputFile& original, InputFile& modified, size_t short_gap,
                             WorkProgress& progress, DifferenceSink& sink, FileSums* sums) {
  uint64_t original_size = original.Size();
  uint64_t modified_size = modified.Size();
  uint64_t common = std::min(original_size, modified_size);
  size_t block_size = PatchBlockSize(progress);
  BlockRing original_blocks(sums ? kCrcRing : 1, block_size);
  BlockRing modified_blocks(sums ? kCrcRing : 1, block_size);
  // With sums, each file's CRC-32 is worked out on a thread of its own beside the reading.
  // Declared after the blocks, so that the threads end before the blocks go.
  std::optional<BackgroundCrc> original_crc, modified_crc;
  if (sums) {
    original_crc.emplace();
    modified_crc.emplace();
  }
  BackgroundCrc* original_sum = sums ? &*original_crc : nullptr;
  BackgroundCrc* modified_sum = sums ? &*modified_crc : nullptr;
  uint64_t number = 0;  // of the block being read
  bool after_change = false;
  PatchOutcome outcome;
  for (uint64_t position = 0; position < modified_size; ++number) {
    AlignedBlock& a = original_blocks.For(number, original_sum);
    AlignedBlock& b = modified_blocks.For(number, modified_sum);
    size_t length = static_cast<size_t>(std::min<uint64_t>(block_size, modified_size - position));
    size_t compared =
        position < common ? static_cast<size_t>(std::min<uint64_t>(length, common - position)) : 0;
    if (Failed(modified.ReadAt(position, b.first(length)))) return PatchOutcome::ModifiedChanged;
    if (compared > 0 && Failed(original.ReadAt(position, a.first(compared)))) {
      return PatchOutcome::OriginalChanged;
    }
    const uint8_t* old_bytes = a.data();
    const uint8_t* new_bytes = b.data();
    for (size_t i = 0; i < compared;) {
      size_t same = EqualPrefix(old_bytes + i, new_bytes + i, compared - i);
      if (same > 0) {
        // Only a stretch that ends inside the block is known to be short.
        bool short_one = after_change && same < short_gap && i + same < length;
        std::span<const uint8_t> bytes(new_bytes + i, same);
        outcome = short_one ? sink.Changed(bytes) : sink.Same(bytes);
        if (outcome != PatchOutcome::Done) return outcome;
        after_change = short_one;
        i += same;
        if (i == compared) break;
      }
      size_t changed = DifferentPrefix(old_bytes + i, new_bytes + i, compared - i);
      outcome = sink.Changed(std::span<const uint8_t>(new_bytes + i, changed));
      if (outcome != PatchOutcome::Done) return outcome;
      after_change = true;
      i += changed;
    }
    if (compared < length) {
      outcome = sink.Changed(std::span<const uint8_t>(new_bytes + compared, length - compared));
      if (outcome != PatchOutcome::Done) return outcome;
      after_change = true;
    }
    if (sums) {
      modified_crc->Add(b.first(length));
      original_crc->Add(a.first(compared));
    }
    position += length;
    if (Failed(progress.Add(length + compared))) return PatchOutcome::Stopped;
  }
  if (!sums) return PatchOutcome::Done;
  // The rest of a longer original counts for its CRC only.
  for (uint64_t position = common; position < original_size; ++number) {
    AlignedBlock& a = original_blocks.For(number, original_sum);
    size_t length = static_cast<size_t>(std::min<uint64_t>(block_size, original_size - position));
    if (Failed(original.ReadAt(position, a.first(length)))) return PatchOutcome::OriginalChanged;
    original_crc->Add(a.first(length));
    position += length;
    if (Failed(progress.Add(length))) return PatchOutcome::Stopped;
  }
  sums->Original = original_crc->Sum();
  sums->Modified = modified_crc->Sum();
  return PatchOutcome::Done;
}

}  // namespace varnoke
