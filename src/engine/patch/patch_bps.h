// BPS patches: "BPS1", the source size, the target size and the metadata size as variable-length
// numbers, the metadata, the actions that build the target from its start, and the CRC-32s of
// the source, of the target and of the patch before its own (each 4 bytes, least significant
// first). An action is a number, (length - 1) << 2 | kind, where the kind is SourceRead (the
// source's bytes at the same offset), TargetRead (bytes that follow in the patch), SourceCopy
// or TargetCopy (bytes from elsewhere in the source, or in the target written so far, at an
// offset that moves by a signed number, (distance << 1) | negative).
#pragma once

#include <cstdint>
#include <span>

#include "engine/patch/patch_stream.h"
#include "engine/platform.h"

namespace varnoke {

class WorkProgress;

// The first bytes of every BPS patch.
inline constexpr uint8_t kBpsHeader[] = {'B', 'P', 'S', '1'};

// The four actions.
enum class BpsAction : uint8_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// True when the file starts as a BPS patch.
bool IsBpsPatch(std::span<const uint8_t> start);

// Writes the BPS patch that turns original into modified; progress counts
// ScanLength(original, modified, true) bytes. Unchanged stretches become SourceReads, bytes
// found elsewhere in the original SourceCopies, bytes found earlier in the modified file and
// runs of one byte TargetCopies, the rest TargetReads: the patch is about as large as the new
// bytes, also where data moved, whatever the files' sizes (patch_bps_make.cc). metadata goes
// into the patch as it stands (the format leaves its meaning to the patch's maker).
PatchOutcome MakeBps(InputFile& original, InputFile& modified, OutputFile& out,
                     WorkProgress& progress, std::span<const uint8_t> metadata = {});

// How MakeBps hashes the windows of new bytes that it may look up: ahead of the lookups, in a
// table of First windows after each copy, then twice as many each time up to Most (a copy is
// often found soon after another), which lets it pass at once the windows that neither index
// can hold; or, without the table, each window as it is looked up. Both make the same patch:
// the tests compare them.
struct BpsLookAhead {
  bool Table = true;
  size_t First = size_t{1} << 10;
  size_t Most = size_t{64} << 10;
};
// The settings every MakeBps takes.
BpsLookAhead& BpsLookAheadSettings();

// How MakeBps reads both files before it looks for copies: in stretches of about Stretch bytes
// (whole blocks), shared out among Readers threads (0: one a processor, at most kMostReaders)
// when the longer file has at least ReadersFrom bytes, else all on the caller's thread. Every
// setting makes the same patch: the tests compare them.
struct BpsFirstPass {
  static constexpr unsigned kMostReaders = 8;
  unsigned Readers = 0;
  uint64_t ReadersFrom = uint64_t{16} << 20;
  uint64_t Stretch = uint64_t{16} << 20;
};
BpsFirstPass& BpsFirstPassSettings();

// What a checked BPS patch says of its files.
struct BpsPlan {
  uint64_t SourceSize = 0;
  uint64_t TargetSize = 0;
  uint64_t ActionsStart = 0;  // the offset of the first action
  uint64_t ActionsEnd = 0;    // the offset of the three CRC-32s
  uint32_t SourceCrc = 0;
  uint32_t TargetCrc = 0;
  uint64_t ActionsSize = 0;  // the bytes the actions make together
  uint64_t SourceOnly = 0;   // the original's bytes ApplyBps reads for its CRC-32 alone
};

// The bytes CheckBps reads, for its progress.
uint64_t BpsCheckLength(const InputFile& patch, const InputFile& original);

// Checks before anything is written: Damaged for a patch that is cut off, fails its own
// CRC-32 or has actions that reach outside the source or the target (a pass over the patch
// alone, which is small next to the target); SizeDisagrees when its actions make another size
// than its target size (a patch of a few bytes may claim gigabytes); WrongSource for an
// original of another size. The original's CRC-32 is left to ApplyBps, which reads it anyway.
PatchOutcome CheckBps(InputFile& patch, InputFile& original, WorkProgress& progress, BpsPlan& plan);

// Writes the target of a checked patch; progress counts BpsApplyLength(plan) bytes. Damaged
// for actions that reach outside the source or the target; WrongSource when the original's
// CRC-32 is not the recorded one, WrongResult when the target's is not: both are known only
// once the target is written, and the caller drops it. The original is read once, in order:
// the bytes no action has read by the time one reads past them are read then for the sum
// alone, and so is the end no action reads. Memory stays the same whatever the files' sizes:
// the target goes out in blocks, and a TargetCopy reads older bytes back from the output.
PatchOutcome ApplyBps(InputFile& patch, InputFile& original, const BpsPlan& plan, OutputFile& out,
                      WorkProgress& progress);
uint64_t BpsApplyLength(const BpsPlan& plan);

}  // namespace varnoke
