// What the patch formats share: the outcome of making or applying a patch, the CRC-32, a
// buffered writer and a buffered reader of patch files, and the variable-length numbers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/platform.h"

namespace varnoke {

class WorkProgress;

// How making or applying a patch ended. Every outcome but Done leaves the output uncommitted.
// An input that "could not be read as it was" failed a read (its ReadError says why) or changed.
enum class PatchOutcome {
  Done,
  OriginalChanged,  // the original could not be read as it was
  ModifiedChanged,  // the modified file could not be read as it was
  PatchChanged,     // the patch file could not be read as it was
  WriteFailed,
  Stopped,         // the user asked for a stop (its message is written)
  TooLargeForIps,  // changes or a shorter length past the reach of 24-bit offsets
  Damaged,         // the patch is cut off, fails its checksum or describes no valid file
  SizeDisagrees,   // the patch's actions make another size than it says the file has
  WrongSource,     // the patch was made for another original
  WrongResult,     // the patched file is not the one the patch was made from
};

// Data moves through the patch code in blocks of this size, page-aligned.
constexpr size_t kPatchBlock = size_t{1} << 20;

// The block size for a run: kPatchBlock, or less when the stop is looked at more often.
size_t PatchBlockSize(const WorkProgress& progress);

// The CRC-32 of bytes (the one of zip and PNG), continued from crc (0 to start).
uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes);

// The CRC-32 of a followed by b, from the CRC-32s of each and b's length.
uint32_t Crc32Combine(uint32_t a, uint32_t b, uint64_t b_length);

// Writes a patch file through a buffer, keeping the CRC-32 of everything written.
class PatchWriter {
 public:
  explicit PatchWriter(OutputFile& out);
  PatchWriter(const PatchWriter&) = delete;
  PatchWriter& operator=(const PatchWriter&) = delete;

  // Appends bytes; Failed once a write to the file failed.
  Status Write(std::span<const uint8_t> bytes);
  Status WriteByte(uint8_t byte) { return Write(std::span<const uint8_t>(&byte, 1)); }
  // A number in the 7-bit groups of the BPS format (each group after the first one less).
  Status WriteNumber(uint64_t value);
  // value in count bytes, most significant first.
  Status WriteBigEndian(uint64_t value, unsigned count);
  // value in four bytes, least significant first.
  Status WriteLittleEndian32(uint32_t value);
  // Writes what is buffered to the file.
  Status Flush();
  // The CRC-32 of everything written so far.
  uint32_t Crc();
  // The number of bytes written so far.
  uint64_t Size() const { return size_; }

 private:
  OutputFile& out_;
  std::vector<uint8_t> buffer_;
  size_t summed_ = 0;  // the bytes at the start of buffer_ that crc_ holds
  uint32_t crc_ = 0;
  uint64_t size_ = 0;
  bool failed_ = false;
};

// Reads the bytes [0, end) of a patch file from the start, through a buffer.
class PatchReader {
 public:
  PatchReader(InputFile& file, uint64_t end);
  PatchReader(const PatchReader&) = delete;
  PatchReader& operator=(const PatchReader&) = delete;

  // Reads exactly out.size() bytes: Done, Damaged when the end comes first (nothing is
  // taken), PatchChanged when the file can't be read.
  PatchOutcome Read(std::span<uint8_t> out);
  PatchOutcome ReadByte(uint8_t& byte) { return Read(std::span<uint8_t>(&byte, 1)); }
  // A number of the BPS format; Damaged also for one that doesn't fit in 64 bits.
  PatchOutcome ReadNumber(uint64_t& value);
  // count bytes, most significant first.
  PatchOutcome ReadBigEndian(unsigned count, uint64_t& value);
  // Passes over length bytes.
  PatchOutcome Skip(uint64_t length);
  // The offset of the next byte.
  uint64_t Position() const { return position_; }
  // The bytes left before the end.
  uint64_t Left() const { return end_ - position_; }

 private:
  PatchOutcome Fill();

  InputFile& file_;
  uint64_t end_;
  uint64_t position_ = 0;  // of the next byte
  std::vector<uint8_t> buffer_;
  size_t buffered_ = 0;  // bytes of buffer_ that hold the file from buffer_start_
  uint64_t buffer_start_ = 0;
};

// The CRC-32 of the bytes [0, end) of file, read in blocks with progress. Done, or the
// outcome that stopped it (failed names the file's outcome when it can't be read).
PatchOutcome FileCrc(InputFile& file, uint64_t end, WorkProgress& progress, PatchOutcome failed,
                     uint32_t& crc);

}  // namespace varnoke
