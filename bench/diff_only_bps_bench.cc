// The BPS maker as it was before it looked for copies: SourceRead for what stayed, TargetRead
// for what changed, TargetCopy for the rest of a run of one byte; the baseline of the in-place
// row of bench/run.sh, which the maker that finds copies must keep up with.
// Usage: diff_only_bps_bench ORIGINAL MODIFIED PATCH
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/patch/patch_bps.h"
#include "engine/patch/patch_diff.h"
#include "engine/patch/patch_stream.h"
#include "engine/progress.h"
#include "platform/native_platform.h"
#include "support/quiet_front_end.h"

namespace varnoke {
namespace {

constexpr size_t kBpsShortGap = 4;
constexpr size_t kBpsMinRun = 16;
constexpr size_t kBpsTargetLimit = size_t{1} << 20;

class BpsMaker : public DifferenceSink {
 public:
  explicit BpsMaker(PatchWriter& writer) : writer_(writer) {}

  PatchOutcome Same(std::span<const uint8_t> bytes) override {
    PatchOutcome outcome = FlushTarget();
    source_ += bytes.size();
    return outcome;
  }

  PatchOutcome Changed(std::span<const uint8_t> bytes) override {
    PatchOutcome outcome = FlushSource();
    while (outcome == PatchOutcome::Done && !bytes.empty()) {
      size_t take = std::min(bytes.size(), kBpsTargetLimit - target_.size());
      target_.insert(target_.end(), bytes.begin(), bytes.begin() + take);
      bytes = bytes.subspan(take);
      if (target_.size() == kBpsTargetLimit) outcome = FlushTarget();
    }
    return outcome;
  }

  // The last actions and the three CRC-32s.
  PatchOutcome Finish(const FileSums& sums) {
    PatchOutcome outcome = FlushSource();
    if (outcome == PatchOutcome::Done) outcome = FlushTarget();
    if (outcome != PatchOutcome::Done) return outcome;
    if (Failed(writer_.WriteLittleEndian32(sums.Original)) ||
        Failed(writer_.WriteLittleEndian32(sums.Modified)) ||
        Failed(writer_.WriteLittleEndian32(writer_.Crc())) || Failed(writer_.Flush())) {
      return PatchOutcome::WriteFailed;
    }
    return PatchOutcome::Done;
  }

 private:
  PatchOutcome Action(BpsAction action, uint64_t length) {
    uint64_t number = (length - 1) << 2 | static_cast<uint8_t>(action);
    return Failed(writer_.WriteNumber(number)) ? PatchOutcome::WriteFailed : PatchOutcome::Done;
  }

  PatchOutcome FlushSource() {
    if (source_ == 0) return PatchOutcome::Done;
    PatchOutcome outcome = Action(BpsAction::SourceRead, source_);
    written_ += source_;
    source_ = 0;
    return outcome;
  }

  // The TargetRead of the collected bytes [from, to).
  PatchOutcome TargetRead(size_t from, size_t to) {
    if (from == to) return PatchOutcome::Done;
    PatchOutcome outcome = Action(BpsAction::TargetRead, to - from);
    if (outcome != PatchOutcome::Done) return outcome;
    if (Failed(writer_.Write(std::span<const uint8_t>(target_.data() + from, to - from)))) {
      return PatchOutcome::WriteFailed;
    }
    written_ += to - from;
    return PatchOutcome::Done;
  }

  // length bytes copied from the target at from, which lies before the end written.
  PatchOutcome TargetCopy(uint64_t from, uint64_t length) {
    PatchOutcome outcome = Action(BpsAction::TargetCopy, length);
    if (outcome != PatchOutcome::Done) return outcome;
    bool back = from < target_relative_;
    uint64_t distance = back ? target_relative_ - from : from - target_relative_;
    if (Failed(writer_.WriteNumber(distance << 1 | (back ? 1 : 0)))) {
      return PatchOutcome::WriteFailed;
    }
    target_relative_ = from + length;
    written_ += length;
    return PatchOutcome::Done;
  }

  PatchOutcome FlushTarget() {
    size_t length = target_.size();
    size_t literal = 0;
    PatchOutcome outcome = PatchOutcome::Done;
    for (size_t i = 0; i < length && outcome == PatchOutcome::Done;) {
      size_t run = 1;
      while (i + run < length && target_[i + run] == target_[i]) ++run;
      if (run >= kBpsMinRun) {
        // The run's first byte is read, the others copied from the one before each.
        outcome = TargetRead(literal, i + 1);
        if (outcome == PatchOutcome::Done) outcome = TargetCopy(written_ - 1, run - 1);
        literal = i + run;
      }
      i += run;
    }
    if (outcome == PatchOutcome::Done) outcome = TargetRead(literal, length);
    target_.clear();
    return outcome;
  }

  PatchWriter& writer_;
  uint64_t source_ = 0;           // bytes of a SourceRead not yet written
  std::vector<uint8_t> target_;   // bytes of a TargetRead not yet written
  uint64_t written_ = 0;          // target bytes the written actions make
  uint64_t target_relative_ = 0;  // where the next TargetCopy's offset moves from
};

PatchOutcome MakeDiffOnlyBps(InputFile& original, InputFile& modified, OutputFile& out,
                             WorkProgress& progress) {
  PatchWriter writer(out);
  if (Failed(writer.Write(kBpsHeader)) || Failed(writer.WriteNumber(original.Size())) ||
      Failed(writer.WriteNumber(modified.Size())) || Failed(writer.WriteNumber(0))) {
    return PatchOutcome::WriteFailed;
  }
  BpsMaker maker(writer);
  FileSums sums;
  PatchOutcome outcome = ScanDifferences(original, modified, kBpsShortGap, progress, maker, &sums);
  if (outcome != PatchOutcome::Done) return outcome;
  return maker.Finish(sums);
}

}  // namespace
}  // namespace varnoke

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: diff_only_bps_bench ORIGINAL MODIFIED PATCH\n", stderr);
    return 2;
  }
  varnoke::testing::QuietFrontEnd front;
  varnoke::NativePlatform platform;
  varnoke::Engine engine(front, platform);
  std::unique_ptr<varnoke::InputFile> original = platform.OpenInput(argv[1]);
  std::unique_ptr<varnoke::InputFile> modified = platform.OpenInput(argv[2]);
  std::unique_ptr<varnoke::OutputFile> out = platform.CreateOutput(argv[3]);
  if (!original || !modified || !out) {
    std::fputs("diff_only_bps_bench: can't open the files\n", stderr);
    return 1;
  }
  varnoke::WorkProgress progress(engine, varnoke::ScanLength(*original, *modified, true));
  if (varnoke::MakeDiffOnlyBps(*original, *modified, *out, progress) !=
          varnoke::PatchOutcome::Done ||
      varnoke::Failed(out->Commit())) {
    std::fputs("diff_only_bps_bench: the patch could not be made\n", stderr);
    return 1;
  }
  return 0;
}
