#include "engine/patch/patch_ips.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/aligned_block.h"
#include "engine/patch/patch_diff.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// A record header costs 5 bytes: an equal stretch shorter than that between two changes is
// cheaper carried in the record.
constexpr size_t kIpsShortGap = 6;
// A run of one byte this long or longer becomes a run record (8 bytes, where splitting a
// record costs another 5).
constexpr size_t kIpsMinRun = 16;
// Changed bytes are collected up to this many before their records are written.
constexpr size_t kIpsStretchLimit = size_t{256} << 10;
// The end marker, read where a record's offset would be.
constexpr uint8_t kIpsEnd[] = {'E', 'O', 'F'};

PatchOutcome Written(Status status) {
  return Failed(status) ? PatchOutcome::WriteFailed : PatchOutcome::Done;
}

// Collects the modified file's changed stretches and writes them as records.
class IpsMaker : public DifferenceSink {
 public:
  explicit IpsMaker(PatchWriter& writer) : writer_(writer) {}

  PatchOutcome Same(std::span<const uint8_t> bytes) override {
    PatchOutcome outcome = EmitStretch();
    position_ += bytes.size();
    last_ = bytes.back();
    return outcome;
  }

  PatchOutcome Changed(std::span<const uint8_t> bytes) override {
    if (position_ + bytes.size() > kIpsOffsetLimit) return PatchOutcome::TooLargeForIps;
    while (!bytes.empty()) {
      if (stretch_.empty()) {
        start_ = position_;
        lead_ = last_;
      }
      size_t take = std::min(bytes.size(), kIpsStretchLimit - stretch_.size());
      stretch_.insert(stretch_.end(), bytes.begin(), bytes.begin() + take);
      position_ += take;
      last_ = bytes[take - 1];
      bytes = bytes.subspan(take);
      if (stretch_.size() == kIpsStretchLimit) {
        PatchOutcome outcome = EmitStretch();
        if (outcome != PatchOutcome::Done) return outcome;
      }
    }
    return PatchOutcome::Done;
  }

  // The last records, the end marker and, for a shorter result, its length.
  PatchOutcome Finish(uint64_t original_size, uint64_t modified_size) {
    PatchOutcome outcome = EmitStretch();
    if (outcome != PatchOutcome::Done) return outcome;
    if (Failed(writer_.Write(kIpsEnd))) return PatchOutcome::WriteFailed;
    if (modified_size < original_size) {
      if (modified_size >= kIpsOffsetLimit) return PatchOutcome::TooLargeForIps;
      if (Failed(writer_.WriteBigEndian(modified_size, 3))) return PatchOutcome::WriteFailed;
    }
    return Written(writer_.Flush());
  }

 private:
  // Writes the collected stretch: runs of one byte as run records, the rest as plain ones.
  PatchOutcome EmitStretch() {
    size_t length = stretch_.size();
    size_t plain = 0;
    PatchOutcome outcome = PatchOutcome::Done;
    for (size_t i = 0; i < length && outcome == PatchOutcome::Done;) {
      size_t run = 1;
      while (i + run < length && run < kIpsRecordLimit && stretch_[i + run] == stretch_[i]) ++run;
      if (run >= kIpsMinRun) {
        outcome = EmitPlain(plain, i);
        if (outcome == PatchOutcome::Done) outcome = EmitRun(i, run);
        plain = i + run;
      }
      i += run;
    }
    if (outcome == PatchOutcome::Done) outcome = EmitPlain(plain, length);
    stretch_.clear();
    return outcome;
  }

  // The byte of the modified file just before stretch index at.
  uint8_t Before(size_t at) const { return at > 0 ? stretch_[at - 1] : lead_; }

  PatchOutcome Header(uint64_t offset, uint64_t size) {
    if (Failed(writer_.WriteBigEndian(offset, 3)) || Failed(writer_.WriteBigEndian(size, 2))) {
      return PatchOutcome::WriteFailed;
    }
    return PatchOutcome::Done;
  }

  // Plain records for the stretch indexes [from, to). A record that would start at the offset
  // read as "EOF" starts one byte earlier, with the unchanged byte before it.
  PatchOutcome EmitPlain(size_t from, size_t to) {
    while (from < to) {
      uint64_t offset = start_ + from;
      bool moved = offset == kIpsEofOffset;
      size_t count = std::min<size_t>(to - from, kIpsRecordLimit - (moved ? 1 : 0));
      PatchOutcome outcome = Header(moved ? offset - 1 : offset, count + (moved ? 1 : 0));
      if (outcome != PatchOutcome::Done) return outcome;
      if (moved && Failed(writer_.WriteByte(Before(from)))) return PatchOutcome::WriteFailed;
      if (Failed(writer_.Write(std::span<const uint8_t>(stretch_.data() + from, count)))) {
        return PatchOutcome::WriteFailed;
      }
      from += count;
    }
    return PatchOutcome::Done;
  }

  // A run record for length copies of the byte at stretch index at.
  PatchOutcome EmitRun(size_t at, size_t length) {
    uint64_t offset = start_ + at;
    uint8_t value = stretch_[at];
    if (offset == kIpsEofOffset) {
      uint8_t before = Before(at);
      if (before == value && length < kIpsRecordLimit) return Run(offset - 1, length + 1, value);
      // The byte before and the first of the run as a plain record, the run after them.
      PatchOutcome outcome = Header(offset - 1, 2);
      if (outcome != PatchOutcome::Done) return outcome;
      uint8_t pair[] = {before, value};
      if (Failed(writer_.Write(pair))) return PatchOutcome::WriteFailed;
      return length > 1 ? Run(offset + 1, length - 1, value) : PatchOutcome::Done;
    }
    return Run(offset, length, value);
  }

  PatchOutcome Run(uint64_t offset, size_t length, uint8_t value) {
    PatchOutcome outcome = Header(offset, 0);
    if (outcome != PatchOutcome::Done) return outcome;
    if (Failed(writer_.WriteBigEndian(length, 2)) || Failed(writer_.WriteByte(value))) {
      return PatchOutcome::WriteFailed;
    }
    return PatchOutcome::Done;
  }

  PatchWriter& writer_;
  uint64_t position_ = 0;  // of the next byte of the modified file
  uint8_t last_ = 0;       // the byte before it
  std::vector<uint8_t> stretch_;
  uint64_t start_ = 0;  // the offset of the stretch's first byte
  uint8_t lead_ = 0;    // the byte before that
};

// One record as CheckIps and ApplyIps read it.
struct IpsRecord {
  uint64_t Offset = 0;
  uint64_t Size = 0;  // of the bytes written
  bool Run = false;
  uint8_t Value = 0;  // of a run
};

// Reads the next record's header (and a run's byte). End is set at the end marker.
PatchOutcome ReadRecord(PatchReader& reader, IpsRecord& record, bool& end) {
  PatchOutcome outcome = reader.ReadBigEndian(3, record.Offset);
  if (outcome != PatchOutcome::Done) return outcome;
  end = record.Offset == kIpsEofOffset;
  if (end) return PatchOutcome::Done;
  outcome = reader.ReadBigEndian(2, record.Size);
  if (outcome != PatchOutcome::Done) return outcome;
  record.Run = record.Size == 0;
  if (!record.Run) return PatchOutcome::Done;
  outcome = reader.ReadBigEndian(2, record.Size);
  if (outcome != PatchOutcome::Done) return outcome;
  return reader.ReadByte(record.Value);
}

// Passes over the header of a patch known to start as one.
PatchOutcome SkipHeader(PatchReader& reader) {
  return reader.Skip(sizeof kIpsHeader);
}

}  // namespace

bool IsIpsPatch(std::span<const uint8_t> start) {
  return start.size() >= sizeof kIpsHeader &&
         std::memcmp(start.data(), kIpsHeader, sizeof kIpsHeader) == 0;
}

PatchOutcome MakeIps(InputFile& original, InputFile& modified, OutputFile& out,
                     WorkProgress& progress) {
  PatchWriter writer(out);
  if (Failed(writer.Write(kIpsHeader))) return PatchOutcome::WriteFailed;
  IpsMaker maker(writer);
  PatchOutcome outcome =
      ScanDifferences(original, modified, kIpsShortGap, progress, maker, nullptr);
  if (outcome != PatchOutcome::Done) return outcome;
  return maker.Finish(original.Size(), modified.Size());
}

PatchOutcome CheckIps(InputFile& patch, uint64_t original_size, IpsPlan& plan) {
  PatchReader reader(patch, patch.Size());
  PatchOutcome outcome = SkipHeader(reader);
  plan = IpsPlan{};
  uint64_t cut = UINT64_MAX;
  for (bool end = false; outcome == PatchOutcome::Done;) {
    IpsRecord record;
    outcome = ReadRecord(reader, record, end);
    if (outcome != PatchOutcome::Done) break;
    if (end) {
      if (reader.Left() == 3) {
        outcome = reader.ReadBigEndian(3, cut);
      } else if (reader.Left() != 0) {
        outcome = PatchOutcome::Damaged;
      }
      break;
    }
    if (!record.Run) outcome = reader.Skip(record.Size);
    // A run of no bytes writes nothing, so it lengthens nothing either.
    if (record.Size > 0) plan.Extent = std::max(plan.Extent, record.Offset + record.Size);
  }
  if (outcome != PatchOutcome::Done) return outcome;
  plan.ResultSize = std::min(std::max(original_size, plan.Extent), cut);
  return PatchOutcome::Done;
}

uint64_t IpsApplyLength(const IpsPlan& plan, const InputFile& original) {
  return std::min(plan.Extent, original.Size()) + plan.ResultSize;
}

PatchOutcome ApplyIps(InputFile& patch, InputFile& original, const IpsPlan& plan, OutputFile& out,
                      WorkProgress& progress) {
  // The bytes that records may change, with the original's below them; 0 past its end.
  std::vector<uint8_t> head(static_cast<size_t>(plan.Extent), 0);
  uint64_t from_original = std::min(plan.Extent, original.Size());
  size_t block = PatchBlockSize(progress);
  for (uint64_t done = 0; done < from_original;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(from_original - done, block));
    if (Failed(original.ReadAt(done, std::span<uint8_t>(head.data() + done, chunk)))) {
      return PatchOutcome::OriginalChanged;
    }
    done += chunk;
    if (Failed(progress.Add(chunk))) return PatchOutcome::Stopped;
  }

  PatchReader reader(patch, patch.Size());
  PatchOutcome outcome = SkipHeader(reader);
  for (bool end = false; outcome == PatchOutcome::Done;) {
    IpsRecord record;
    outcome = ReadRecord(reader, record, end);
    if (outcome != PatchOutcome::Done || end) break;
    if (record.Size == 0) continue;  // a run of no bytes; head may hold none at all
    uint8_t* at = head.data() + record.Offset;
    if (record.Run) {
      std::memset(at, record.Value, static_cast<size_t>(record.Size));
    } else {
      outcome = reader.Read(std::span<uint8_t>(at, static_cast<size_t>(record.Size)));
    }
  }
  // The patch was checked whole: anything but the end now means it changed meanwhile.
  if (outcome != PatchOutcome::Done) return PatchOutcome::PatchChanged;

  uint64_t written_head = std::min(plan.ResultSize, plan.Extent);
  for (uint64_t done = 0; done < written_head;) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(written_head - done, block));
    if (Failed(out.Write(std::span<const uint8_t>(head.data() + done, chunk)))) {
      return PatchOutcome::WriteFailed;
    }
    done += chunk;
    if (Failed(progress.Add(chunk))) return PatchOutcome::Stopped;
  }
  for (uint64_t done = written_head; done < plan.ResultSize;) {
    uint64_t chunk = std::min(plan.ResultSize - done, progress.Block());
    if (Failed(out.CopyFrom(original, done, chunk))) {
      bool original_read = original.ReadError().Code == ReasonCode::None && original.Unchanged();
      return original_read ? PatchOutcome::WriteFailed : PatchOutcome::OriginalChanged;
    }
    done += chunk;
    if (Failed(progress.Add(chunk))) return PatchOutcome::Stopped;
  }
  return PatchOutcome::Done;
}

}  // namespace varnoke
