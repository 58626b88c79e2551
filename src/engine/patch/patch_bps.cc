#include "engine/patch/patch_bps.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/aligned_block.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// A TargetCopy from this close behind the end repeats a pattern held in memory.
constexpr uint64_t kBpsPatternLimit = uint64_t{64} << 10;
// The three CRC-32s at the end of every patch.
constexpr uint64_t kBpsSums = 12;
// The smallest patch: the header, three one-byte numbers and the sums.
constexpr uint64_t kBpsSmallest = sizeof kBpsHeader + 3 + kBpsSums;

uint32_t LittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

// Moves a copy's offset by the signed number that follows in the patch: Damaged when it
// leaves 64 bits.
PatchOutcome MoveBy(PatchReader& reader, uint64_t& offset) {
  uint64_t number;
  PatchOutcome outcome = reader.ReadNumber(number);
  if (outcome != PatchOutcome::Done) return outcome;
  uint64_t distance = number >> 1;
  if (number & 1) {
    if (distance > offset) return PatchOutcome::Damaged;
    offset -= distance;
  } else {
    if (distance > UINT64_MAX - offset) return PatchOutcome::Damaged;
    offset += distance;
  }
  return PatchOutcome::Done;
}

// The original's CRC-32 is summed in order as the actions read it, summed being how far: the
// bytes of a read past summed join the sum, and those between summed and the read, which no
// action has read by then, are read for the sum alone first. Their count.
uint64_t SumThrough(uint64_t& summed, uint64_t from, uint64_t length) {
  uint64_t alone = from > summed ? from - summed : 0;
  summed = std::max(summed, from + length);
  return alone;
}

// The target being written: the newest bytes in a block, older ones in the output, where a
// TargetCopy reads them back.
class TargetWriter {
 public:
  TargetWriter(OutputFile& out, WorkProgress& progress, size_t block_size)
      : out_(out), progress_(progress), block_(block_size) {}

  uint64_t Size() const { return flushed_ + used_; }
  uint32_t Crc() const { return crc_; }

  // Room for up to wanted bytes at the end; Commit says how many were filled.
  PatchOutcome Room(uint64_t wanted, std::span<uint8_t>& room) {
    if (used_ == block_.size()) {
      PatchOutcome outcome = Flush();
      if (outcome != PatchOutcome::Done) return outcome;
    }
    size_t free = block_.size() - used_;
    room = std::span<uint8_t>(block_.data() + used_,
                              static_cast<size_t>(std::min<uint64_t>(wanted, free)));
    return PatchOutcome::Done;
  }
  void Commit(size_t length) { used_ += length; }

  // Writes the block to the output.
  PatchOutcome Flush() {
    if (used_ == 0) return PatchOutcome::Done;
    std::span<const uint8_t> bytes(block_.data(), used_);
    if (Failed(out_.Write(bytes))) return PatchOutcome::WriteFailed;
    crc_ = Crc32(crc_, bytes);
    flushed_ += used_;
    used_ = 0;
    if (Failed(progress_.Add(bytes.size()))) return PatchOutcome::Stopped;
    return PatchOutcome::Done;
  }

  // The target's bytes from offset, all written before; out may be room at the end.
  PatchOutcome Read(uint64_t offset, std::span<uint8_t> out) {
    if (offset < flushed_) {
      size_t older = static_cast<size_t>(std::min<uint64_t>(out.size(), flushed_ - offset));
      if (Failed(out_.ReadBack(offset, out.first(older)))) return PatchOutcome::WriteFailed;
      out = out.subspan(older);
      offset += older;
    }
    if (!out.empty()) std::memmove(out.data(), block_.data() + (offset - flushed_), out.size());
    return PatchOutcome::Done;
  }

 private:
  OutputFile& out_;
  WorkProgress& progress_;
  AlignedBlock block_;
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  uint32_t crc_ = 0;
};

// Applies the actions of a checked patch.
class BpsApplier {
 public:
  BpsApplier(InputFile& patch, InputFile& original, const BpsPlan& plan, OutputFile& out,
             WorkProgress& progress)
      : reader_(patch, plan.ActionsEnd),
        original_(original),
        plan_(plan),
        progress_(progress),
        target_(out, progress, PatchBlockSize(progress)) {}

  PatchOutcome Run() {
    PatchOutcome outcome = reader_.Skip(plan_.ActionsStart);
    while (outcome == PatchOutcome::Done && reader_.Left() > 0) outcome = Action();
    if (outcome == PatchOutcome::Done) outcome = target_.Flush();
    if (outcome == PatchOutcome::Done) outcome = SumAlone(plan_.SourceSize);
    if (outcome != PatchOutcome::Done) return outcome;
    // A wrong original explains a wrong result: it is named first.
    if (source_crc_ != plan_.SourceCrc) return PatchOutcome::WrongSource;
    if (target_.Size() != plan_.TargetSize) return PatchOutcome::Damaged;
    return target_.Crc() == plan_.TargetCrc ? PatchOutcome::Done : PatchOutcome::WrongResult;
  }

 private:
  PatchOutcome Action() {
    uint64_t number;
    PatchOutcome outcome = reader_.ReadNumber(number);
    if (outcome != PatchOutcome::Done) return outcome;
    auto action = static_cast<BpsAction>(number & 3);
    uint64_t length = (number >> 2) + 1;
    if (length > plan_.TargetSize - target_.Size()) return PatchOutcome::Damaged;
    switch (action) {
      case BpsAction::SourceRead:
        return CopySource(target_.Size(), length);
      case BpsAction::TargetRead:
        return ReadTarget(length);
      case BpsAction::SourceCopy:
        outcome = MoveBy(reader_, source_relative_);
        if (outcome != PatchOutcome::Done) return outcome;
        outcome = CopySource(source_relative_, length);
        source_relative_ += length;
        return outcome;
      case BpsAction::TargetCopy:
        outcome = MoveBy(reader_, target_relative_);
        if (outcome != PatchOutcome::Done) return outcome;
        outcome = CopyTarget(target_relative_, length);
        target_relative_ += length;
        return outcome;
    }
    return PatchOutcome::Damaged;
  }

  PatchOutcome CopySource(uint64_t from, uint64_t length) {
    if (from > plan_.SourceSize || length > plan_.SourceSize - from) return PatchOutcome::Damaged;
    // The bytes before these that no action has read go into the sum first, read in order.
    PatchOutcome outcome = SumAlone(from);
    while (outcome == PatchOutcome::Done && length > 0) {
      std::span<uint8_t> room;
      outcome = target_.Room(length, room);
      if (outcome != PatchOutcome::Done) break;
      if (Failed(original_.ReadAt(from, room))) return PatchOutcome::OriginalChanged;
      SumSource(from, room);
      target_.Commit(room.size());
      from += room.size();
      length -= room.size();
    }
    return outcome;
  }

  // Adds the bytes just read from offset from, with the sum at from or past it, to the sum.
  void SumSource(uint64_t from, std::span<const uint8_t> bytes) {
    if (from + bytes.size() <= summed_) return;
    source_crc_ = Crc32(source_crc_, bytes.subspan(static_cast<size_t>(summed_ - from)));
    summed_ = from + bytes.size();
  }

  // Reads and sums the original up to end, from where its sum stands.
  PatchOutcome SumAlone(uint64_t end) {
    if (summed_ >= end) return PatchOutcome::Done;
    if (!alone_) alone_.emplace(PatchBlockSize(progress_));
    while (summed_ < end) {
      std::span<uint8_t> bytes =
          alone_->first(static_cast<size_t>(std::min<uint64_t>(end - summed_, alone_->size())));
      if (Failed(original_.ReadAt(summed_, bytes))) return PatchOutcome::OriginalChanged;
      source_crc_ = Crc32(source_crc_, bytes);
      summed_ += bytes.size();
      if (Failed(progress_.Add(bytes.size()))) return PatchOutcome::Stopped;
    }
    return PatchOutcome::Done;
  }

  PatchOutcome ReadTarget(uint64_t length) {
    while (length > 0) {
      std::span<uint8_t> room;
      PatchOutcome outcome = target_.Room(length, room);
      if (outcome == PatchOutcome::Done) outcome = reader_.Read(room);
      if (outcome != PatchOutcome::Done) return outcome;
      target_.Commit(room.size());
      length -= room.size();
    }
    return PatchOutcome::Done;
  }

  // A copy may overlap the bytes it makes: each byte is the one distance before it.
  PatchOutcome CopyTarget(uint64_t from, uint64_t length) {
    if (from >= target_.Size()) return PatchOutcome::Damaged;
    uint64_t distance = target_.Size() - from;
    if (distance < length && distance <= kBpsPatternLimit) return RepeatTarget(from, length);
    while (length > 0) {
      std::span<uint8_t> room;
      PatchOutcome outcome = target_.Room(std::min(length, target_.Size() - from), room);
      if (outcome == PatchOutcome::Done) outcome = target_.Read(from, room);
      if (outcome != PatchOutcome::Done) return outcome;
      target_.Commit(room.size());
      from += room.size();
      length -= room.size();
    }
    return PatchOutcome::Done;
  }

  // The copy of a short pattern over and over.
  PatchOutcome RepeatTarget(uint64_t from, uint64_t length) {
    std::vector<uint8_t> pattern(static_cast<size_t>(target_.Size() - from));
    PatchOutcome outcome = target_.Read(from, pattern);
    size_t phase = 0;
    while (outcome == PatchOutcome::Done && length > 0) {
      std::span<uint8_t> room;
      outcome = target_.Room(length, room);
      if (outcome != PatchOutcome::Done) break;
      for (size_t done = 0; done < room.size();) {
        size_t piece = std::min(room.size() - done, pattern.size() - phase);
        std::memcpy(room.data() + done, pattern.data() + phase, piece);
        done += piece;
        phase = (phase + piece) % pattern.size();
      }
      target_.Commit(room.size());
      length -= room.size();
    }
    return outcome;
  }

  PatchReader reader_;
  InputFile& original_;
  const BpsPlan& plan_;
  WorkProgress& progress_;
  TargetWriter target_;
  uint64_t source_relative_ = 0;
  uint64_t target_relative_ = 0;
  uint64_t summed_ = 0;  // the original's bytes in source_crc_, from its start
  uint32_t source_crc_ = 0;
  std::optional<AlignedBlock> alone_;  // for the bytes read for the sum alone
};

// Reads the actions of the patch as the applier will, writing nothing: Damaged for one that
// reaches outside the source or before the target's end; the bytes they make go to
// plan.ActionsSize, the original's bytes the applier will read for its sum alone to
// plan.SourceOnly.
PatchOutcome SumActions(InputFile& patch, BpsPlan& plan, WorkProgress& progress) {
  PatchReader reader(patch, plan.ActionsEnd);
  PatchOutcome outcome = reader.Skip(plan.ActionsStart);
  uint64_t made = 0, source_relative = 0, target_relative = 0, summed = 0, alone = 0;
  uint64_t counted = reader.Position();
  while (outcome == PatchOutcome::Done && reader.Left() > 0) {
    uint64_t number;
    outcome = reader.ReadNumber(number);
    if (outcome != PatchOutcome::Done) break;
    uint64_t length = (number >> 2) + 1;
    // The target's length fits in 64 bits, and so does every copy's offset below it.
    if (length > UINT64_MAX - made) return PatchOutcome::Damaged;
    switch (static_cast<BpsAction>(number & 3)) {
      case BpsAction::SourceRead:
        if (made > plan.SourceSize || length > plan.SourceSize - made) {
          outcome = PatchOutcome::Damaged;
        } else {
          alone += SumThrough(summed, made, length);
        }
        break;
      case BpsAction::TargetRead:
        outcome = reader.Skip(length);
        break;
      case BpsAction::SourceCopy:
        outcome = MoveBy(reader, source_relative);
        if (outcome == PatchOutcome::Done &&
            (source_relative > plan.SourceSize || length > plan.SourceSize - source_relative)) {
          outcome = PatchOutcome::Damaged;
        } else if (outcome == PatchOutcome::Done) {
          alone += SumThrough(summed, source_relative, length);
        }
        source_relative += length;
        break;
      case BpsAction::TargetCopy:
        outcome = MoveBy(reader, target_relative);
        if (outcome == PatchOutcome::Done && target_relative >= made) {
          outcome = PatchOutcome::Damaged;
        }
        target_relative += length;
        break;
    }
    if (outcome != PatchOutcome::Done) break;
    made += length;
    if (reader.Position() - counted >= kPatchBlock) {
      if (Failed(progress.Add(reader.Position() - counted))) return PatchOutcome::Stopped;
      counted = reader.Position();
    }
  }
  if (outcome != PatchOutcome::Done) return outcome;
  if (Failed(progress.Add(reader.Position() - counted))) return PatchOutcome::Stopped;
  plan.ActionsSize = made;
  plan.SourceOnly = alone + (plan.SourceSize - summed);
  return made == plan.TargetSize ? PatchOutcome::Done : PatchOutcome::SizeDisagrees;
}

}  // namespace

bool IsBpsPatch(std::span<const uint8_t> start) {
  return start.size() >= sizeof kBpsHeader &&
         std::memcmp(start.data(), kBpsHeader, sizeof kBpsHeader) == 0;
}

uint64_t BpsCheckLength(const InputFile& patch, const InputFile& /*original*/) {
  return 2 * patch.Size();  // the patch's CRC-32, its actions
}

PatchOutcome CheckBps(InputFile& patch, InputFile& original, WorkProgress& progress,
                      BpsPlan& plan) {
  plan = BpsPlan{};
  uint64_t size = patch.Size();
  if (size < kBpsSmallest) return PatchOutcome::Damaged;
  uint8_t sums[kBpsSums];
  if (Failed(patch.ReadAt(size - kBpsSums, sums))) return PatchOutcome::PatchChanged;
  uint32_t patch_crc;
  PatchOutcome outcome = FileCrc(patch, size - 4, progress, PatchOutcome::PatchChanged, patch_crc);
  if (outcome != PatchOutcome::Done) return outcome;
  if (patch_crc != LittleEndian32(sums + 8)) return PatchOutcome::Damaged;

  PatchReader reader(patch, size - kBpsSums);
  uint64_t metadata = 0;
  outcome = reader.Skip(sizeof kBpsHeader);
  if (outcome == PatchOutcome::Done) outcome = reader.ReadNumber(plan.SourceSize);
  if (outcome == PatchOutcome::Done) outcome = reader.ReadNumber(plan.TargetSize);
  if (outcome == PatchOutcome::Done) outcome = reader.ReadNumber(metadata);
  if (outcome == PatchOutcome::Done) outcome = reader.Skip(metadata);
  if (outcome != PatchOutcome::Done) return outcome;
  plan.ActionsStart = reader.Position();
  plan.ActionsEnd = size - kBpsSums;
  plan.SourceCrc = LittleEndian32(sums);
  plan.TargetCrc = LittleEndian32(sums + 4);
  outcome = SumActions(patch, plan, progress);
  if (outcome != PatchOutcome::Done) return outcome;

  return plan.SourceSize == original.Size() ? PatchOutcome::Done : PatchOutcome::WrongSource;
}

PatchOutcome ApplyBps(InputFile& patch, InputFile& original, const BpsPlan& plan, OutputFile& out,
                      WorkProgress& progress) {
  return BpsApplier(patch, original, plan, out, progress).Run();
}

uint64_t BpsApplyLength(const BpsPlan& plan) {
  return plan.TargetSize + plan.SourceOnly;
}

}  // namespace varnoke
