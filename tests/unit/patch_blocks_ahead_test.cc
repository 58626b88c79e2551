// The blocks of new bytes read ahead of the BPS maker's scan, their window keys made by threads
// beside it: whatever the scan takes, skips or asks keys for, and however many threads make
// them, each block's bytes and keys are the ones worked out directly here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/patch/patch_blocks_ahead.h"

namespace varnoke {
namespace {

constexpr size_t kBlock = 4096;
constexpr uint64_t kStep = 7;

// A file of bytes; reads that take in the byte at fail_at fail.
class BytesFile : public InputFile {
 public:
  explicit BytesFile(std::string bytes, uint64_t fail_at = UINT64_MAX)
      : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  uint64_t Size() const override { return bytes_.size(); }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset + out.size() > bytes_.size()) return Status::Failed;
    if (fail_at_ >= offset && fail_at_ - offset < out.size()) return Status::Failed;
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return Status::Ok;
  }
  bool Unchanged() override { return true; }
  FileIdentity Identity() const override { return {}; }

 private:
  std::string bytes_;
  uint64_t fail_at_;
};

std::string Pseudorandom(size_t size, uint32_t state) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

class BlocksAheadTest : public ::testing::Test {
 protected:
  BlocksAheadTest() {
    // Half of the file's windows at multiples of 7 are in the original's index, some in the
    // target's: keys of every kind.
    for (uint64_t at = 0; at + kMatchWindow <= file_.size(); at += 2 * kStep) {
      uint64_t hash = WindowHash(Bytes(at));
      source_.Add(hash, static_cast<uint32_t>(at));
      if (at % 5 == 0) target_.Add(hash, static_cast<uint32_t>(at));
    }
  }
  const uint8_t* Bytes(uint64_t at) const {
    return reinterpret_cast<const uint8_t*>(file_.data()) + at;
  }
  // The keys of a block, worked out one by one.
  std::vector<uint32_t> Expected(size_t number) const {
    uint64_t start = number * kBlock;
    uint64_t end = std::min<uint64_t>(start + kBlock, file_.size());
    std::vector<uint32_t> keys;
    for (uint64_t at = (start + kStep - 1) / kStep * kStep; at + kMatchWindow <= end; at += kStep) {
      uint64_t hash = WindowHash(Bytes(at));
      uint32_t window;
      keys.push_back(target_.MarkKey(hash) |
                     (source_.Find(hash, window) ? BlocksAhead::kInSource : 0));
    }
    return keys;
  }

  const std::string file_ = Pseudorandom(40 * kBlock + 100, 5);
  WindowIndex source_{100000};
  WindowIndex target_{100000};
};

// How the scan goes over the blocks 0 to 40: the blocks among those read ahead, and the ones
// whose keys it asks for.
struct ScanCase {
  const char* Name;
  std::vector<size_t> Blocks;
  std::vector<size_t> Asked;
};

TEST_F(BlocksAheadTest, GivesEachBlockItsBytesAndKeys) {
  std::vector<size_t> all(41);
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<size_t> every_third;
  for (size_t i = 0; i < all.size(); i += 3) every_third.push_back(i);
  const ScanCase cases[] = {
      {"keys of every block", all, all},
      {"keys of no block", all, {}},
      // Keys asked again after a copy that went on over many blocks without them.
      {"keys after a long copy", all, {0, 1, 30, 31, 32, 40}},
      // Blocks the scan reads that are not read ahead come between those that are.
      {"blocks read by the scan between", every_third, every_third},
      {"blocks read by the scan between, keys now and then", every_third, {0, 9, 12, 30, 39}},
  };
  for (const ScanCase& c : cases) {
    for (unsigned workers : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(workers) + " workers");
      // A few times over, as the workers' turns fall differently.
      for (int round = 0; round < 5; ++round) {
        BytesFile file(file_);
        BlocksAhead ahead(file, c.Blocks, kBlock, kStep, source_, target_, workers);
        for (size_t number = 0; number <= 40; ++number) {
          const BlocksAhead::Block* block = ahead.Take(number);
          bool listed = std::find(c.Blocks.begin(), c.Blocks.end(), number) != c.Blocks.end();
          ASSERT_EQ(block != nullptr, listed) << "block " << number;
          if (block == nullptr) continue;
          ASSERT_TRUE(block->Read);
          uint64_t start = number * kBlock;
          ASSERT_EQ(
              std::string(reinterpret_cast<const char*>(block->Bytes.data()), block->Bytes.size()),
              file_.substr(start, kBlock))
              << "block " << number;
          if (std::find(c.Asked.begin(), c.Asked.end(), number) == c.Asked.end()) continue;
          const BlocksAhead::Block& keyed = ahead.Keys();
          EXPECT_EQ(keyed.First, (start + kStep - 1) / kStep * kStep);
          EXPECT_EQ(std::vector<uint32_t>(keyed.Keys, keyed.Keys + keyed.Count), Expected(number))
              << "block " << number;
        }
      }
    }
  }
}

TEST_F(BlocksAheadTest, ABlockThatCantBeReadIsGivenUnread) {
  for (unsigned workers : {0u, 2u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    BytesFile file(file_, 5 * kBlock + 10);
    BlocksAhead ahead(file, {3, 5, 6}, kBlock, kStep, source_, target_, workers);
    const BlocksAhead::Block* block = ahead.Take(3);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->Read);
    block = ahead.Take(5);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->Read);
    block = ahead.Take(6);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->Read);
    const BlocksAhead::Block& keyed = ahead.Keys();
    EXPECT_EQ(std::vector<uint32_t>(keyed.Keys, keyed.Keys + keyed.Count), Expected(6));
  }
}

}  // namespace
}  // namespace varnoke
