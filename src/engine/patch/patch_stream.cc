/*
 * Buffers a patch's bytes on their way to and from its file, codes the numbers in them and
 * computes CRC-32s. PatchWriter gathers small writes, keeps a running sum and size, and after one
 * failed write refuses later ones. PatchReader moves a position through the file with a buffered
 * window behind it: going past its end is Damaged, a failed file read is PatchChanged. The number
 * and byte-order methods are built on the plain reads and writes, so they share these rules.
 */
#include "engine/patch/patch_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/aligned_block.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// The patch file is written and read in pieces of this size.
constexpr size_t kPatchBuffer = size_t{256} << 10;

// The CRC's polynomial, bits reversed.
constexpr uint32_t kCrcPolynomial = 0xEDB88320;

// a times b modulo the polynomial, both polynomials over GF(2) with the bits reversed.
uint32_t MultiplyModulo(uint32_t a, uint32_t b) {
  // Bit 31 stands for x^0, so the loop takes a's terms from the lowest power up while b is
  // multiplied by x each round. A right shift is that multiplication; a bit falling off the low
  // end is x^32 and is reduced by the polynomial.
  uint32_t product = 0;
  for (uint32_t bit = uint32_t{1} << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kCrcPolynomial : b >> 1;
  }
  return product;
}

// x to the power 8 * count modulo the polynomial: by squaring, for counts of any size.
uint32_t ShiftByBytes(uint64_t count) {
  uint32_t power = uint32_t{1} << 31;   // x^0
  uint32_t square = uint32_t{1} << 23;  // x^8
  // square runs through x^8, x^16, x^32 and so on, and the set bits of count choose the factors.
  // For 5, binary 101, x^8 times x^32 gives x^40.
  for (; count != 0; count >>= 1) {
    if (count & 1) power = MultiplyModulo(square, power);
    square = MultiplyModulo(square, square);
  }
  return power;
}

}  // namespace

// Moves a past b_length bytes, as if that many followed it, and adds b. b must be the CRC-32 of
// the second piece on its own, started from 0.
uint32_t Crc32Combine(uint32_t a, uint32_t b, uint64_t b_length) {
  return MultiplyModulo(ShiftByBytes(b_length), a) ^ b;
}

size_t PatchBlockSize(const WorkProgress& progress) {
  // Follows the progress's block up to kPatchBlock, but never goes below the alignment.
  uint64_t block = std::min<uint64_t>(kPatchBlock, progress.Block());
  return static_cast<size_t>(std::max<uint64_t>(block, AlignedBlock::kAlignment));
}

PatchWriter::PatchWriter(OutputFile& out) : out_(out) {
  buffer_.reserve(kPatchBuffer);
}

// The buffered bytes are summed a buffer at a time, not a few bytes a call.
Status PatchWriter::Write(std::span<const uint8_t> bytes) {
  if (failed_) return Status::Failed;
  size_ += bytes.size();
  // What is buffered must go out before a large piece is written directly, or both the file and
  // the sum would have the bytes out of order. After the flush a small piece fits the buffer.
  if (buffer_.size() + bytes.size() > kPatchBuffer && Failed(Flush())) return Status::Failed;
  if (bytes.size() >= kPatchBuffer) {
    crc_ = Crc32(crc_, bytes);
    failed_ = Failed(out_.Write(bytes));
    return StatusOf(!failed_);
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return Status::Ok;
}

Status PatchWriter::WriteNumber(uint64_t value) {
  uint8_t bytes[10];
  size_t count = 0;
  for (;;) {
    uint8_t group = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      bytes[count++] = 0x80 | group;
      break;
    }
    bytes[count++] = group;
    // Each further group stands for one more than its bits say, so no number has two spellings.
    // 300 is written 2C 81: 44 is the low group, and the remaining 2 is stored as 1. ReadNumber
    // adds the one back through value += shift.
    --value;
  }
  return Write(std::span<const uint8_t>(bytes, count));
}

Status PatchWriter::WriteBigEndian(uint64_t value, unsigned count) {
  uint8_t bytes[8];
  for (unsigned i = 0; i < count; ++i) {
    // The highest of the count bytes goes first; bits above them are dropped, so the value must
    // fit. count is at most 8.
    bytes[i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
  }
  return Write(std::span<const uint8_t>(bytes, count));
}

Status PatchWriter::WriteLittleEndian32(uint32_t value) {
  uint8_t bytes[4];
  for (unsigned i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return Write(bytes);
}

uint32_t PatchWriter::Crc() {
  // summed_ marks how much of the buffer is already in the sum, so Crc can be called between
  // writes without counting a byte twice.
  crc_ = Crc32(crc_, std::span<const uint8_t>(buffer_).subspan(summed_));
  summed_ = buffer_.size();
  return crc_;
}

Status PatchWriter::Flush() {
  if (failed_) return Status::Failed;
  // The sum has to take in the buffer before it is cleared.
  Crc();
  if (!buffer_.empty()) failed_ = Failed(out_.Write(buffer_));
  buffer_.clear();
  summed_ = 0;
  return StatusOf(!failed_);
}

PatchReader::PatchReader(InputFile& file, uint64_t end)
    : file_(file), end_(std::min(end, file.Size())) {}

PatchOutcome PatchReader::Fill() {
  if (buffer_.empty()) buffer_.resize(kPatchBuffer);
  buffer_start_ = position_;
  buffered_ = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), end_ - position_));
  if (Failed(file_.ReadAt(position_, std::span<uint8_t>(buffer_.data(), buffered_)))) {
    // An empty window makes the next Read try the file again instead of using stale bytes.
    buffered_ = 0;
    return PatchOutcome::PatchChanged;
  }
  return PatchOutcome::Done;
}

PatchOutcome PatchReader::Read(std::span<uint8_t> out) {
  // Tested before anything is copied, so a Damaged read leaves the position where it was. It also
  // means Fill always has at least one byte to fetch.
  if (out.size() > Left()) return PatchOutcome::Damaged;
  size_t done = 0;
  while (done < out.size()) {
    uint64_t inside = position_ - buffer_start_;
    if (position_ < buffer_start_ || inside >= buffered_) {
      PatchOutcome filled = Fill();
      if (filled != PatchOutcome::Done) return filled;
      inside = 0;
    }
    size_t piece = std::min(out.size() - done, buffered_ - static_cast<size_t>(inside));
    std::memcpy(out.data() + done, buffer_.data() + inside, piece);
    done += piece;
    position_ += piece;
  }
  return PatchOutcome::Done;
}

PatchOutcome PatchReader::ReadNumber(uint64_t& value) {
  value = 0;
  uint64_t shift = 1;
  for (unsigned count = 0;; ++count) {
    uint8_t byte;
    PatchOutcome read = ReadByte(byte);
    if (read != PatchOutcome::Done) return read;
    uint64_t part = (byte & 0x7F) * shift;
    // Ten groups hold every 64-bit number; a number beyond that is no number of a real file.
    if (count >= 9 || (shift != 0 && part / shift != (byte & 0x7Fu)) || value + part < value) {
      return PatchOutcome::Damaged;
    }
    value += part;
    // The high bit marks the last group. Otherwise shift grows to the next group's weight and is
    // added once: for 2C 81, 44 + 128 + 1 * 128 = 300.
    if (byte & 0x80) return PatchOutcome::Done;
    if (shift > (UINT64_MAX >> 7)) return PatchOutcome::Damaged;
    shift <<= 7;
    if (value + shift < value) return PatchOutcome::Damaged;
    value += shift;
  }
}

PatchOutcome PatchReader::ReadBigEndian(unsigned count, uint64_t& value) {
  uint8_t bytes[8];
  PatchOutcome read = Read(std::span<uint8_t>(bytes, count));
  if (read != PatchOutcome::Done) return read;
  value = 0;
  for (unsigned i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return PatchOutcome::Done;
}

PatchOutcome PatchReader::Skip(uint64_t length) {
  if (length > Left()) return PatchOutcome::Damaged;
  // Moves the position alone; if it leaves the window, the next Read refills from there. Skipped
  // bytes may thus never be read from the file.
  position_ += length;
  return PatchOutcome::Done;
}

// The caller names the outcome for a failed read, as it knows which file this is. After a failure
// or a stop, crc covers just the chunks summed so far.
PatchOutcome FileCrc(InputFile& file, uint64_t end, WorkProgress& progress, PatchOutcome failed,
                     uint32_t& crc) {
  crc = 0;
  AlignedBlock block(static_cast<size_t>(std::min<uint64_t>(end, PatchBlockSize(progress))));
  for (uint64_t done = 0; done < end;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(end - done, block.size()));
    if (Failed(file.ReadAt(done, block.first(chunk)))) return failed;
    crc = Crc32(crc, block.first(chunk));
    done += chunk;
    if (Failed(progress.Add(chunk))) return PatchOutcome::Stopped;
  }
  return PatchOutcome::Done;
}

}  // namespace varnoke
