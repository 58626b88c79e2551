// Walks an original and a modified file side by side in blocks and tells a patch maker, in
// order, which stretches of the modified file are the same as the original's and which changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/patch/patch_stream.h"
#include "engine/platform.h"

namespace varnoke {

class WorkProgress;

// Receives the modified file's bytes from its start, each stretch once.
class DifferenceSink {
 public:
  virtual ~DifferenceSink() = default;
  // Bytes equal to the original's at the same offsets.
  virtual PatchOutcome Same(std::span<const uint8_t> bytes) = 0;
  // Bytes that differ from the original's, or lie past its end (a few equal ones between two
  // changes may come with them, where a maker pays less to carry them than to skip them).
  virtual PatchOutcome Changed(std::span<const uint8_t> bytes) = 0;
};

// The CRC-32s of the two files, for the makers that record them.
struct FileSums {
  uint32_t Original = 0;
  uint32_t Modified = 0;
};

// Feeds sink the modified file against the original. Equal stretches shorter than short_gap
// between two changes come as changed. With sums, the whole original is read for its CRC;
// without, only as much of it as the modified file covers. Progress counts the bytes read.
PatchOutcome ScanDifferences(InputFile& original, InputFile& modified, size_t short_gap,
                             WorkProgress& progress, DifferenceSink& sink, FileSums* sums);

// The length of the equal start of a and b: wide compares first, then bytes.
size_t EqualPrefix(const uint8_t* a, const uint8_t* b, size_t length);

// The number of bytes read by ScanDifferences: for its progress.
uint64_t ScanLength(const InputFile& original, const InputFile& modified, bool sums);

}  // namespace varnoke
