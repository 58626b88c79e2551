// IPS patches: "PATCH", records of a 3-byte offset and a 2-byte size with their bytes (or, with
// size 0, a 2-byte run length and the byte repeated), "EOF", and optionally the 3-byte length
// of a result shorter than its original.
#pragma once

#include <cstdint>
#include <span>

#include "engine/patch/patch_stream.h"
#include "engine/platform.h"

namespace varnoke {

class WorkProgress;

// The first bytes of every IPS patch.
inline constexpr uint8_t kIpsHeader[] = {'P', 'A', 'T', 'C', 'H'};
// The offset whose three bytes read as the end marker "EOF": no record starts there.
inline constexpr uint32_t kIpsEofOffset = 0x454F46;
// Offsets and the shorter length are 24-bit.
inline constexpr uint64_t kIpsOffsetLimit = uint64_t{1} << 24;
// The most bytes of one record.
inline constexpr uint32_t kIpsRecordLimit = 0xFFFF;

// True when the file starts as an IPS patch.
bool IsIpsPatch(std::span<const uint8_t> start);

// Writes the IPS patch that turns original into modified; progress counts
// ScanLength(original, modified, false) bytes. TooLargeForIps (the output is then of no use)
// when a change lies at or past 16 MiB, or modified is shorter than original and 16 MiB or
// longer.
PatchOutcome MakeIps(InputFile& original, InputFile& modified, OutputFile& out,
                     WorkProgress& progress);

// What applying an IPS patch to an original of a given size gives.
struct IpsPlan {
  uint64_t Extent = 0;      // the end of the last byte any record writes
  uint64_t ResultSize = 0;  // the length of the patched file
};

// Reads the whole patch before anything is written: Damaged for one that is cut off, or has
// bytes after its end marker other than a 3-byte length.
PatchOutcome CheckIps(InputFile& patch, uint64_t original_size, IpsPlan& plan);

// Writes original with the patch applied; progress counts IpsApplyLength(plan, original)
// bytes. Records may come in any order and overlap (the later wins); bytes between the
// original's end and a record past it are 0; a run of length 0 writes nothing and lengthens
// nothing, wherever it stands. A length after the end marker cuts the result to it; one at or
// past the result's length changes nothing. Memory holds the bytes up to the plan's extent
// (at most 16 MiB and 64 KiB), whatever the original's size.
PatchOutcome ApplyIps(InputFile& patch, InputFile& original, const IpsPlan& plan, OutputFile& out,
                      WorkProgress& progress);
uint64_t IpsApplyLength(const IpsPlan& plan, const InputFile& original);

}  // namespace varnoke
