/*
 * Walks an original and a modified file side by side in blocks and hands a sink the whole modified
 * file, in order, as runs marked same or changed against the original at the same offset. Modified
 * bytes past the original's end go out as changed. ScanLength gives the progress total of this
 * walk, so the two must count alike. A failed read, a sink outcome other than Done or a stop ends
 * the walk at once, when the sink may already hold earlier runs.
 */
#include "engine/patch_diff.h"

#include <algorithm>
#include <cstring>

#include "engine/aligned_block.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// The length of the equal start of a and b: wide compares first, then bytes.
size_t EqualPrefix(const uint8_t* a, const uint8_t* b, size_t length) {
  constexpr size_t kWide = 256;
  size_t i = 0;
  while (i + kWide <= length && std::memcmp(a + i, b + i, kWide) == 0) i += kWide;
  // Narrows down where the wide step gave up: in a long block with its first difference at 300,
  // the wide loop ends at 256, this one at 296, and the byte loop returns 300.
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

// The length of the start of a and b where every byte differs.
size_t DifferentPrefix(const uint8_t* a, const uint8_t* b, size_t length) {
  size_t i = 0;
  while (i < length && a[i] != b[i]) ++i;
  return i;
}

}  // namespace

// Matches what ScanDifferences adds to its progress: an original of 10 bytes and a modified file
// of 6 give 6 + 6 = 12, or 6 + 10 = 16 with sums, when the original is read to its end.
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
  AlignedBlock a(block_size);
  AlignedBlock b(block_size);
  bool after_change = false;
  PatchOutcome outcome;
  for (uint64_t position = 0; position < modified_size;) {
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
        // Folding a short equal run into the changes around it gives the sink one unbroken change:
        // with short_gap 6, 3 equal bytes go out as changed. after_change carries over into the
        // next block.
        outcome = short_one ? sink.Changed(bytes) : sink.Same(bytes);
        if (outcome != PatchOutcome::Done) return outcome;
        after_change = short_one;
        i += same;
        if (i == compared) break;
      }
      // The byte at i is known to differ here, so changed is at least 1 and the loop moves on.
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
      sums->Modified = Crc32(sums->Modified, b.first(length));
      sums->Original = Crc32(sums->Original, a.first(compared));
    }
    position += length;
    if (Failed(progress.Add(length + compared))) return PatchOutcome::Stopped;
  }
  if (!sums) return PatchOutcome::Done;
  // The rest of a longer original counts for its CRC only.
  for (uint64_t position = common; position < original_size;) {
    size_t length = static_cast<size_t>(std::min<uint64_t>(block_size, original_size - position));
    if (Failed(original.ReadAt(position, a.first(length)))) return PatchOutcome::OriginalChanged;
    sums->Original = Crc32(sums->Original, a.first(length));
    position += length;
    if (Failed(progress.Add(length))) return PatchOutcome::Stopped;
  }
  return PatchOutcome::Done;
}

}  // namespace varnoke
