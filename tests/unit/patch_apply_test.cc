// ApplyPatch of BPS patches on the in-memory platform: the original is read once, in order,
// its CRC-32 summed as it goes, also over the bytes no action reads; an original found wrong
// while the new file is written leaves no file and the target as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "support/memory_platform.h"
#include "support/patch_bytes.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::BpsBuilder;
using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::TestFrontEnd;

constexpr size_t kKiB = 1024;
// The patch code's blocks in these tests: a target of some blocks is written block by block.
constexpr uint64_t kBlock = 4096;

// Bytes that do not repeat with any short period, so a misplaced piece shows.
std::string Counting(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

class PatchApplyTest : public ::testing::Test {
 protected:
  PatchApplyTest() {
    engine_.options().StopCheckBlock = kBlock;
    engine_.options().ProgressInterval = std::chrono::steady_clock::duration::zero();
  }
  int Run(const std::string& script) {
    dir_.Write("batch.txt", script);
    return engine_.RunBatchFile(dir_ / "batch.txt");
  }
  // The reads of a file, in order.
  std::vector<MemoryPlatform::Read> ReadsOf(const std::string& name) const {
    std::vector<MemoryPlatform::Read> reads;
    for (const MemoryPlatform::Read& read : platform_.reads) {
      if (read.Path == platform_.Normal(dir_ / name)) reads.push_back(read);
    }
    return reads;
  }

  MemoryPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work/mod"};
  TestFrontEnd front_;
  Engine engine_{front_, platform_};
};

// A patch, the original it was made for and the file it makes.
struct ApplyCase {
  const char* Name;
  std::string Source;
  std::string Patch;
  std::string Target;
  uint64_t SourceOnly;  // the original's bytes that no action reads
};

const std::string kSource = Counting(40 * kKiB, 1);
const std::string kNew = Counting(12 * kKiB, 2);

std::vector<ApplyCase> ApplyCases() {
  std::vector<ApplyCase> cases;
  {
    // New bytes in place of old ones, one of them over a block's end: the old are summed alone.
    std::string target = kSource;
    target.replace(100, 10, kNew.substr(0, 10));
    target.replace(3 * kBlock - 5, kBlock + 9, kNew.substr(0, kBlock + 9));
    cases.push_back({"new bytes in place of old ones", kSource,
                     BpsBuilder(kSource, target.size())
                         .SourceRead(100)
                         .TargetRead(target.substr(100, 10))
                         .SourceRead(3 * kBlock - 5 - 110)
                         .TargetRead(target.substr(3 * kBlock - 5, kBlock + 9))
                         .SourceRead(target.size() - (4 * kBlock + 4))
                         .Finish(target),
                     target, 10 + kBlock + 9});
  }
  {
    // The original's end is not in the target: it is read for the sum alone.
    std::string target = kSource.substr(0, 9 * kKiB) + kNew;
    cases.push_back(
        {"a target that keeps only the original's start", kSource,
         BpsBuilder(kSource, target.size()).SourceRead(9 * kKiB).TargetRead(kNew).Finish(target),
         target, kSource.size() - 9 * kKiB});
  }
  {
    // The start is gone: the copy from further on reads past bytes no action reads.
    std::string target = kSource.substr(10 * kKiB) + kNew;
    cases.push_back({"a SourceCopy past bytes no action reads", kSource,
                     BpsBuilder(kSource, target.size())
                         .SourceCopy(kSource.size() - 10 * kKiB, 10 * kKiB)
                         .TargetRead(kNew)
                         .Finish(target),
                     target, 10 * kKiB});
  }
  cases.push_back({"new bytes only", kSource,
                   BpsBuilder(kSource, kNew.size()).TargetRead(kNew).Finish(kNew), kNew,
                   kSource.size()});
  return cases;
}

class ApplyReadsOnceTest : public PatchApplyTest,
                           public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyReadsOnceTest, ReadsTheOriginalOnceInOrderWithProgressToTheEnd) {
  const ApplyCase& param = GetParam();
  dir_.Write("patch.bps", param.Patch);
  dir_.Write("game.bin", param.Source);
  EXPECT_EQ(Run("ApplyPatch patch.bps game.bin out.bin\n"), 0) << front_.output;
  EXPECT_TRUE(dir_.Read("out.bin") == param.Target);
  // Every byte of the original once, from its start to its end.
  uint64_t next = 0;
  for (const MemoryPlatform::Read& read : ReadsOf("game.bin")) {
    EXPECT_EQ(read.Offset, next);
    next = read.Offset + read.Length;
  }
  EXPECT_EQ(next, param.Source.size());
  // The write's progress counts what it writes and what it reads for the sum alone.
  ASSERT_FALSE(front_.progress.empty());
  uint64_t total = param.Target.size() + param.SourceOnly;
  EXPECT_EQ(front_.progress.back(), std::make_pair(total, total));
  for (const auto& [done, of] : front_.progress) EXPECT_LE(done, of);
}

INSTANTIATE_TEST_SUITE_P(Patch, ApplyReadsOnceTest, ::testing::ValuesIn(ApplyCases()),
                         testing::NameField());

// An original of the right size with one byte changed, found out only once the new file is
// being written: the file is dropped, the target stays as it was.
struct WrongSourceCase {
  const char* Name;
  size_t Case;       // of ApplyCases()
  size_t Changed;    // the original's byte that differs
  bool TargetThere;  // a target there before
};

std::vector<WrongSourceCase> WrongSourceCases() {
  return {
      {"a byte an action reads", 0, 2 * kBlock, true},
      {"a byte the patch replaces", 0, 3 * kBlock, true},
      {"a byte past all that the target keeps", 1, 30 * kKiB, true},
      {"a byte past all that the target keeps, no target there", 1, 30 * kKiB, false},
      {"a byte before the SourceCopy", 2, 5, true},
      {"the last byte of an original that gives no byte", 3, kSource.size() - 1, false},
  };
}

class ApplyWrongSourceTest : public PatchApplyTest,
                             public ::testing::WithParamInterface<WrongSourceCase> {};

TEST_P(ApplyWrongSourceTest, DropsTheNewFileAndKeepsTheTarget) {
  const WrongSourceCase& param = GetParam();
  const ApplyCase made = ApplyCases()[param.Case];
  std::string original = made.Source;
  original[param.Changed] ^= 0x20;
  dir_.Write("patch.bps", made.Patch);
  dir_.Write("game.bin", original);
  if (param.TargetThere) dir_.Write("out.bin", "old");
  EXPECT_EQ(Run("ApplyPatch patch.bps game.bin out.bin\nPrint after\n"), 1);
  EXPECT_EQ(front_.output, Format(msg::kPatchWrongSource, "patch.bps", "game.bin"));
  // Found while writing: blocks of the new file went out before the mismatch was known.
  EXPECT_GE(platform_.output_used, kBlock);
  EXPECT_EQ(platform_.open_outputs, 0);
  if (param.TargetThere) {
    EXPECT_EQ(dir_.Read("out.bin"), "old");
  } else {
    EXPECT_FALSE(dir_.Exists("out.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Patch, ApplyWrongSourceTest, ::testing::ValuesIn(WrongSourceCases()),
                         testing::NameField());

}  // namespace
}  // namespace varnoke
