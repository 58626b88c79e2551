// MakePatch and ApplyPatch on the in-memory platform: round trips through both formats, each
// patch also applied by decoders written here from the formats alone; the checks that refuse
// a wrong original or a damaged patch; hand-built patches with every kind of record.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/patch/patch_bps.h"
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

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kEofOffset = 0x454F46;

// Bytes that do not repeat with any short period, so a misplaced piece shows.
std::string Counting(size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The CRC-32 of the first length bytes.
uint32_t Crc(const std::string& bytes, size_t length) {
  return testing::ReferenceCrc32(std::string_view(bytes).substr(0, length));
}

uint64_t Big(const std::string& bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// An IPS patch applied as the format describes it; nothing when the patch is malformed.
// starts: every record offset, in order.
std::optional<std::string> DecodeIps(const std::string& patch, std::string file,
                                     std::vector<size_t>* starts = nullptr) {
  if (patch.compare(0, 5, "PATCH") != 0) return std::nullopt;
  size_t at = 5;
  for (;;) {
    if (at + 3 > patch.size()) return std::nullopt;
    if (patch.compare(at, 3, "EOF") == 0) {
      at += 3;
      if (patch.size() - at == 3) {
        size_t length = Big(patch, at, 3);
        if (length < file.size()) file.resize(length);
      } else if (patch.size() != at) {
        return std::nullopt;
      }
      return file;
    }
    if (at + 5 > patch.size()) return std::nullopt;
    size_t offset = Big(patch, at, 3);
    size_t size = Big(patch, at + 3, 2);
    at += 5;
    if (starts) starts->push_back(offset);
    std::string bytes;
    if (size == 0) {
      if (at + 3 > patch.size()) return std::nullopt;
      bytes.assign(Big(patch, at, 2), patch[at + 2]);
      at += 3;
    } else {
      if (at + size > patch.size()) return std::nullopt;
      bytes = patch.substr(at, size);
      at += size;
    }
    // A run of length 0 writes no byte, so it lengthens nothing.
    if (!bytes.empty() && file.size() < offset + bytes.size()) {
      file.resize(offset + bytes.size(), '\0');
    }
    if (!bytes.empty()) file.replace(offset, bytes.size(), bytes);
  }
}

// A BPS number at at (moved past it).
std::optional<uint64_t> BpsNumber(const std::string& patch, size_t& at, size_t end) {
  uint64_t data = 0, shift = 1;
  while (at < end) {
    uint8_t x = static_cast<uint8_t>(patch[at++]);
    data += (x & 0x7F) * shift;
    if (x & 0x80) return data;
    shift <<= 7;
    data += shift;
  }
  return std::nullopt;
}

// A BPS patch applied as the format describes it, every CRC checked; nothing when it fails.
// kinds: how many actions of each kind it has; metadata: its metadata.
std::optional<std::string> DecodeBps(const std::string& patch, const std::string& source,
                                     int* kinds = nullptr, std::string* metadata_out = nullptr) {
  if (patch.size() < 19 || patch.compare(0, 4, "BPS1") != 0) return std::nullopt;
  size_t end = patch.size() - 12;
  if (Crc(patch, patch.size() - 4) != Little32(patch, patch.size() - 4)) return std::nullopt;
  if (Crc(source, source.size()) != Little32(patch, end)) return std::nullopt;
  size_t at = 4;
  auto source_size = BpsNumber(patch, at, end);
  auto target_size = BpsNumber(patch, at, end);
  auto metadata = BpsNumber(patch, at, end);
  if (!source_size || !target_size || !metadata || *source_size != source.size()) {
    return std::nullopt;
  }
  if (*metadata > end - at) return std::nullopt;
  if (metadata_out) *metadata_out = patch.substr(at, *metadata);
  at += *metadata;
  std::string target;
  int64_t source_relative = 0, target_relative = 0;
  while (at < end) {
    auto number = BpsNumber(patch, at, end);
    if (!number) return std::nullopt;
    uint64_t length = (*number >> 2) + 1;
    int kind = static_cast<int>(*number & 3);
    if (kinds) ++kinds[kind];
    if (kind == 0) {
      if (target.size() + length > source.size()) return std::nullopt;
      target += source.substr(target.size(), length);
    } else if (kind == 1) {
      if (at + length > end) return std::nullopt;
      target += patch.substr(at, length);
      at += length;
    } else {
      auto data = BpsNumber(patch, at, end);
      if (!data) return std::nullopt;
      int64_t move = static_cast<int64_t>(*data >> 1) * ((*data & 1) ? -1 : 1);
      int64_t& relative = kind == 2 ? source_relative : target_relative;
      relative += move;
      for (uint64_t i = 0; i < length; ++i) {
        if (kind == 2) {
          if (relative < 0 || static_cast<size_t>(relative) >= source.size()) return std::nullopt;
          target.push_back(source[relative++]);
        } else {
          if (relative < 0 || static_cast<size_t>(relative) >= target.size()) return std::nullopt;
          target.push_back(target[relative++]);
        }
      }
    }
  }
  if (target.size() != *target_size) return std::nullopt;
  if (Crc(target, target.size()) != Little32(patch, end + 4)) return std::nullopt;
  return target;
}

class PatchTest : public ::testing::Test {
 protected:
  int Run(const std::string& script) {
    dir_.Write("batch.txt", script);
    return engine_.RunBatchFile(dir_ / "batch.txt");
  }
  // The BPS patch that MakePatch makes of the two files.
  std::string MadePatch(const std::string& original, const std::string& modified) {
    dir_.Write("game.bin", original);
    dir_.Write("mod.bin", modified);
    front_.output.clear();
    EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\n"), 0) << front_.output;
    return dir_.Read("p.bps");
  }
  // A message about a file named as the script names it (without a base: as written).
  static std::string Message(const char* format, const std::string& name) {
    return Format(format, name.c_str());
  }

  MemoryPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work/mod"};
  TestFrontEnd front_;
  Engine engine_{front_, platform_};
};

// A round trip: the original, the modified file, and how large a patch may be at most.
struct RoundTrip {
  const char* Name;
  std::string Original;
  std::string Modified;
  size_t MaxPatch;  // the patch must be about as large as the changes
};

std::string With(std::string bytes, size_t at, const std::string& put) {
  if (bytes.size() < at + put.size()) bytes.resize(at + put.size(), '\0');
  bytes.replace(at, put.size(), put);
  return bytes;
}

// Flips every stride-th byte from start on, count times.
std::string Flipped(std::string bytes, size_t start, size_t stride, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[start + i * stride] ^= 0x5A;
  return bytes;
}

std::vector<RoundTrip> RoundTrips() {
  const std::string small = Counting(100000);
  const std::string eof_image = Counting(5 * kMiB, 2);
  const std::string big = Counting(20 * kMiB, 3);
  return {
      {"no change", small, small, 64},
      {"one byte changed", small, Flipped(small, 5000, 1, 1), 64},
      {"changes at offset 0 and at the last byte", small,
       Flipped(Flipped(small, 0, 1, 1), small.size() - 1, 1, 1), 64},
      {"a run of one byte", small, With(small, 1000, std::string(30000, 'r')), 128},
      {"a run of one byte past 64 KiB", small, With(small, 100, std::string(70000, '\0')), 128},
      {"growth", small, small + Counting(3000, 4), 3000 + 64},
      {"growth by a run", small, small + std::string(50000, 'g'), 128},
      {"shrink", small, small.substr(0, 60000), 64},
      {"shrink with a change", small, Flipped(small.substr(0, 60000), 59999, 1, 1), 64},
      {"shrink to nothing", small, "", 64},
      {"from nothing", "", Counting(5000, 5), 5000 + 64},
      {"dense changes with short gaps", small, Flipped(small, 10, 3, 20000), 60000 + 200},
      {"scattered changes", small, Flipped(small, 7, 997, 100), 100 * 16},
      {"a change at the offset that reads as EOF", eof_image, Flipped(eof_image, kEofOffset, 1, 1),
       64},
      {"a run from the offset that reads as EOF", eof_image,
       With(eof_image, kEofOffset, std::string(100, 'e')), 128},
      {"a run from the offset that reads as EOF after an equal byte", eof_image,
       With(eof_image, kEofOffset, std::string(100, eof_image[kEofOffset - 1])), 128},
      {"a long change whose second record would start at the offset that reads as EOF", eof_image,
       Flipped(eof_image, kEofOffset - 0xFFFF, 1, 0xFFFF + 40), 0xFFFF + 200},
      {"a change over the offset that reads as EOF", eof_image,
       Flipped(eof_image, kEofOffset - 3, 1, 8), 64},
      {"a 20 MiB image changed below 16 MiB", big, Flipped(big, 3 * kMiB, 4096, 100), 100 * 16},
  };
}

// The cases, made once per test program: they hold images of megabytes, which a copy in every
// parameter would copy dozens of times at each start of the program.
const std::vector<RoundTrip>& AllRoundTrips() {
  static const std::vector<RoundTrip> trips = RoundTrips();
  return trips;
}

struct RoundTripParam {
  size_t Trip;  // in AllRoundTrips()
  std::string Ending;
  uint64_t Block;  // the engine's stop-check block: the patch code's blocks follow it
};

std::vector<RoundTripParam> RoundTripParams() {
  std::vector<RoundTripParam> params;
  for (size_t trip = 0; trip < AllRoundTrips().size(); ++trip) {
    for (const char* ending : {".ips", ".bps"}) {
      for (uint64_t block : {uint64_t{4096}, uint64_t{64} << 20}) {
        params.push_back({trip, ending, block});
      }
    }
  }
  return params;
}

class PatchRoundTripTest : public PatchTest,
                           public ::testing::WithParamInterface<RoundTripParam> {};

TEST_P(PatchRoundTripTest, TheCommandAndAnIndependentDecoderGiveTheModifiedFile) {
  const RoundTripParam& param = GetParam();
  const RoundTrip& trip = AllRoundTrips()[param.Trip];
  engine_.options().StopCheckBlock = param.Block;
  dir_.Write("game.bin", trip.Original);
  dir_.Write("mod.bin", trip.Modified);
  std::string patch_name = "p" + param.Ending;
  EXPECT_EQ(Run("MakePatch game.bin mod.bin " + patch_name + "\nApplyPatch " + patch_name +
                " game.bin out.bin\nPrint done\n"),
            0);
  EXPECT_EQ(front_.output, "done\n");
  std::string patch = dir_.Read(patch_name);
  EXPECT_TRUE(dir_.Read("out.bin") == trip.Modified);
  EXPECT_LE(patch.size(), trip.MaxPatch);
  if (param.Ending == ".ips") {
    std::vector<size_t> starts;
    std::optional<std::string> decoded = DecodeIps(patch, trip.Original, &starts);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == trip.Modified);
    for (size_t start : starts) EXPECT_NE(start, kEofOffset);
  } else {
    std::optional<std::string> decoded = DecodeBps(patch, trip.Original);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == trip.Modified);
  }
}

INSTANTIATE_TEST_SUITE_P(Patch, PatchRoundTripTest, ::testing::ValuesIn(RoundTripParams()),
                         [](const auto& test) {
                           return testing::TestName(
                               std::string(AllRoundTrips()[test.param.Trip].Name) + " " +
                               test.param.Ending.substr(1) +
                               (test.param.Block == 4096 ? " 4k" : ""));
                         });

TEST_F(PatchTest, ARunBecomesATargetCopyInBps) {
  std::string original = Counting(200000);
  std::string modified = With(original, 1000, std::string(100000, 'r'));
  dir_.Write("game.bin", original);
  dir_.Write("mod.bin", modified);
  EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\n"), 0);
  int kinds[4] = {};
  std::optional<std::string> decoded = DecodeBps(dir_.Read("p.bps"), original, kinds);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(*decoded == modified);
  EXPECT_GE(kinds[3], 1);
}

// Data that moved: a BPS patch copies it from where it was, in the original or in what the
// patch has made so far, and is about as large as the new bytes alone.
// A run of one byte among new bytes becomes a TargetCopy from the length where that costs less
// on, wherever it starts and ends among them.
TEST_F(PatchTest, OnlyARunLongEnoughBecomesATargetCopyWhereverItLies) {
  const std::string original = Counting(200000);
  dir_.Write("game.bin", original);
  for (size_t length : {15, 16, 17, 24, 31}) {
    for (size_t before : {0, 1, 7, 8, 13}) {
      for (size_t after : {0, 300}) {
        SCOPED_TRACE("run of " + std::to_string(length) + " after " + std::to_string(before) +
                     " new bytes, before " + std::to_string(after));
        std::string fresh = Counting(before, 21) + std::string(length, 'r') + Counting(after, 22);
        std::string modified = With(original, 1000, fresh);
        for (size_t edge : {size_t{999}, 1000 + before + length}) {
          if (modified[edge] == 'r') modified[edge] = 's';
        }
        dir_.Write("mod.bin", modified);
        EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\n"), 0);
        int kinds[4] = {};
        std::optional<std::string> decoded = DecodeBps(dir_.Read("p.bps"), original, kinds);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == modified);
        EXPECT_EQ(kinds[3], length >= 16 ? 1 : 0);
      }
    }
  }
}

struct MovedData {
  const char* Name;
  std::string Original;
  std::string Modified;
  size_t MaxPatch;
  int SourceCopies;  // at least this many SourceCopy actions
  int TargetCopies;  // and of TargetCopy actions
};

// Moves the 32-bit pointer (least significant byte first) at each stride-th offset from start
// on by distance.
std::string PointersMoved(std::string bytes, size_t start, size_t stride, uint32_t distance) {
  for (size_t at = start; at + 4 <= bytes.size(); at += stride) {
    uint32_t value = Little32(bytes, at) + distance;
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
  return bytes;
}

std::vector<MovedData> MovedDataCases() {
  const std::string image = Counting(kMiB, 6);
  const std::string fresh = Counting(20000, 7);
  const size_t block = 300000;
  const size_t kib = 1024;
  const std::string rewritten =
      image.substr(0, block) + Counting(72 * kib, 8) + image.substr(block + 64 * kib);
  return {
      {"one byte inserted at $100", image, image.substr(0, 0x100) + "i" + image.substr(0x100), 40,
       1, 0},
      {"bytes removed", image, image.substr(0, 5000) + image.substr(6000), 40, 1, 0},
      {"the first bytes removed", image, image.substr(100), 40, 1, 0},
      {"a block rewritten longer, the rest shifted, the pointers moved", image,
       PointersMoved(rewritten, block + 80 * kib, 4099, 8 * kib), 72 * kib + 170 * 8 + 64, 100, 0},
      {"a block moved further on", image,
       image.substr(0, 100000) + image.substr(100000 + 200000, 400000) +
           image.substr(100000, 200000) + image.substr(700000),
       64, 2, 0},
      {"the original's start copied to its end", image, image + image.substr(0, 100000), 64, 1, 0},
      {"new bytes written twice", image, image.substr(0, 4000) + fresh + fresh + image.substr(4000),
       20000 + 64, 1, 1},
      {"new bytes repeated far apart", image,
       image.substr(0, 4000) + fresh + image.substr(4000, 500000) + fresh + image.substr(504000),
       20000 + 64, 2, 1},
      {"halves swapped", image, image.substr(kMiB / 2) + image.substr(0, kMiB / 2), 64, 2, 0},
      {"bytes moved to the start, the rest where it was", image,
       image.substr(300000, 64 * kib) + image.substr(64 * kib), 64, 1, 0},
      {"moved bytes after a long stretch of new ones", image,
       image.substr(0, 4000) + Counting(200 * kib, 9) + image.substr(600000, 100000) +
           image.substr(4000),
       200 * kib + 64, 2, 0},
  };
}

const std::vector<MovedData>& AllMovedData() {
  static const std::vector<MovedData> cases = MovedDataCases();
  return cases;
}

struct MovedDataParam {
  size_t Case;     // in AllMovedData()
  uint64_t Block;  // the engine's stop-check block: the maker's blocks follow it
};

std::vector<MovedDataParam> MovedDataParams() {
  std::vector<MovedDataParam> params;
  for (size_t i = 0; i < AllMovedData().size(); ++i) {
    for (uint64_t block : {uint64_t{4096}, uint64_t{64} << 20}) params.push_back({i, block});
  }
  return params;
}

class MovedDataTest : public PatchTest, public ::testing::WithParamInterface<MovedDataParam> {};

TEST_P(MovedDataTest, TheBpsCopiesItAndAnIndependentDecoderGivesTheModifiedFile) {
  const MovedData& moved = AllMovedData()[GetParam().Case];
  engine_.options().StopCheckBlock = GetParam().Block;
  dir_.Write("game.bin", moved.Original);
  dir_.Write("mod.bin", moved.Modified);
  EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\nApplyPatch p.bps game.bin out.bin\n"), 0);
  std::string patch = dir_.Read("p.bps");
  EXPECT_LE(patch.size(), moved.MaxPatch);
  EXPECT_TRUE(dir_.Read("out.bin") == moved.Modified);
  int kinds[4] = {};
  std::optional<std::string> decoded = DecodeBps(patch, moved.Original, kinds);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(*decoded == moved.Modified);
  EXPECT_GE(kinds[2], moved.SourceCopies);
  EXPECT_GE(kinds[3], moved.TargetCopies);
}

INSTANTIATE_TEST_SUITE_P(Patch, MovedDataTest, ::testing::ValuesIn(MovedDataParams()),
                         [](const auto& test) {
                           return testing::TestName(
                               std::string(AllMovedData()[test.param.Case].Name) +
                               (test.param.Block == 4096 ? " 4k" : ""));
                         });

// Every round trip and every kind of moved data: name, original, modified.
std::vector<std::tuple<std::string, std::string, std::string>> RoundTripsAndMoves() {
  std::vector<std::tuple<std::string, std::string, std::string>> cases;
  for (const RoundTrip& trip : AllRoundTrips()) {
    cases.emplace_back(trip.Name, trip.Original, trip.Modified);
  }
  for (const MovedData& moved : AllMovedData()) {
    cases.emplace_back(moved.Name, moved.Original, moved.Modified);
  }
  return cases;
}

// The maker hashes the windows of new bytes ahead of their lookups and passes at once those no
// index can hold: the patch must be the one it makes when it looks every window up as it comes,
// also with tables of a few windows, which end at every few bytes (and at every block's end).
class LookAheadTest : public PatchTest, public ::testing::WithParamInterface<uint64_t> {
 protected:
  ~LookAheadTest() override { BpsLookAheadSettings() = saved_; }

  std::string Make(const std::string& original, const std::string& modified,
                   const BpsLookAhead& settings) {
    BpsLookAheadSettings() = settings;
    return MadePatch(original, modified);
  }

  BpsLookAhead saved_ = BpsLookAheadSettings();
};

TEST_P(LookAheadTest, EveryTableMakesThePatchOfTheLookupsOneByOne) {
  engine_.options().StopCheckBlock = GetParam();
  std::vector<std::tuple<std::string, std::string, std::string>> cases = RoundTripsAndMoves();
  // New bytes long enough for the largest tables and more than the bytes collected at once,
  // with bytes of the original and earlier new bytes among them.
  const std::string image = Counting(kMiB, 10);
  const std::string fresh = Counting(3 * kMiB / 2, 11);
  cases.emplace_back("long new bytes with copies among them", image,
                     image.substr(0, 4000) + fresh + image.substr(500000, 100000) +
                         fresh.substr(100000, 200000) + Counting(300000, 12) + image.substr(4000));
  // Short copies, which a lookup missed or made elsewhere would change: pieces of the original
  // and of the new bytes before them, of 40 to 300 bytes, among new bytes.
  std::string pieces = image.substr(0, 5000) + Counting(300000, 13);
  uint32_t state = 7;
  for (int i = 0; i < 400; ++i) {
    state = state * 1103515245u + 12345;
    size_t length = 40 + (state >> 8) % 261;
    size_t from = (state >> 4) % (i % 2 == 0 ? image.size() - length : pieces.size() - length);
    pieces += (i % 2 == 0 ? image : pieces).substr(from, length) + Counting(500 + i * 13, 14 + i);
  }
  cases.emplace_back("short copies among new bytes", image, pieces);
  const BpsLookAhead one_by_one{false};
  const BpsLookAhead tables[] = {{true, 1, 1}, {true, 1, 3}, {true, 5, 40}, {}};
  for (const auto& [name, original, modified] : cases) {
    SCOPED_TRACE(name);
    std::string expected = Make(original, modified, one_by_one);
    std::optional<std::string> decoded = DecodeBps(expected, original);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(*decoded == modified);
    for (const BpsLookAhead& table : tables) {
      SCOPED_TRACE("tables of " + std::to_string(table.First) + " to " +
                   std::to_string(table.Most) + " windows");
      EXPECT_TRUE(Make(original, modified, table) == expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Patch, LookAheadTest,
                         ::testing::Values(uint64_t{4096}, uint64_t{64} << 20),
                         [](const auto& test) {
                           return test.param == 4096 ? "Blocks4k" : "Blocks64M";
                         });

// The maker reads both files first in stretches shared out among threads: whatever the threads
// and the stretches, the patch is the one the caller's thread alone makes, and a read that
// fails or a stop ends it as it ends the one thread's pass.
class FirstPassTest : public PatchTest, public ::testing::WithParamInterface<uint64_t> {
 protected:
  ~FirstPassTest() override { BpsFirstPassSettings() = saved_; }

  std::string Make(const std::string& original, const std::string& modified,
                   const BpsFirstPass& settings) {
    BpsFirstPassSettings() = settings;
    return MadePatch(original, modified);
  }

  BpsFirstPass saved_ = BpsFirstPassSettings();
  // One thread, whatever the size.
  const BpsFirstPass alone_{1, UINT64_MAX};
  // Threads from the first byte on, in stretches of one to a few blocks, fewer than the threads
  // or more; the stretches then end anywhere among the original's windows.
  const BpsFirstPass shared_[3] = {{4, 0, 1}, {3, 0, 3 * 4096 + 100}, {8, 0, 64 * 1024}};
};

TEST_P(FirstPassTest, EverySharingMakesThePatchOfOneThread) {
  engine_.options().StopCheckBlock = GetParam();
  std::vector<std::tuple<std::string, std::string, std::string>> cases = RoundTripsAndMoves();
  // Copies of a few hundred bytes from an original large enough that its index holds only every
  // 128th window: most are found only through the windows hashed ahead of their lookups.
  const std::string large = Counting(20 * kMiB, 32);
  std::string copies = Counting(5000, 33);
  uint32_t state = 9;
  for (int i = 0; i < 300; ++i) {
    state = state * 1103515245u + 12345;
    size_t length = 200 + (state >> 8) % 700;
    size_t from = (state >> 3) % (large.size() - length);
    copies += large.substr(from, length) + Counting(3000 + i * 7, 34 + i);
  }
  cases.emplace_back("short copies from a large original", large, copies);
  // Stretches of new bytes, each followed by unchanged bytes that the scan reads as it comes out
  // of the new ones, then skips until the next stretch.
  std::string stretches = large.substr(0, 4 * kMiB);
  for (size_t at = 12 * 1024; at + 8192 < stretches.size(); at += 40 * 1024) {
    stretches.replace(at, 8192, Counting(8192, static_cast<unsigned>(40 + at / 1024)));
  }
  cases.emplace_back("stretches of new bytes among unchanged ones", large.substr(0, 4 * kMiB),
                     stretches);
  for (const auto& [name, original, modified] : cases) {
    SCOPED_TRACE(name);
    std::string expected = Make(original, modified, alone_);
    std::optional<std::string> decoded = DecodeBps(expected, original);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(*decoded == modified);
    for (const BpsFirstPass& shared : shared_) {
      SCOPED_TRACE(std::to_string(shared.Readers) + " threads, stretches of " +
                   std::to_string(shared.Stretch));
      EXPECT_TRUE(Make(original, modified, shared) == expected);
    }
  }
}

TEST_P(FirstPassTest, AFailedReadOrAStopEndsEverySharingAlike) {
  engine_.options().StopCheckBlock = GetParam();
  const std::string original = Counting(600000, 31);
  const std::string modified = Flipped(original, 1000, 4099, 100);
  // A fault met by the first read of its byte, or only by the second: the first pass goes
  // through, and the scan's read of a block of new bytes (read ahead, or by the scan) fails.
  for (const auto& [file, skip] : {std::pair{"game.bin", 0}, std::pair{"mod.bin", 0},
                                   std::pair{"game.bin", 1}, std::pair{"mod.bin", 1}}) {
    SCOPED_TRACE(std::string(file) + " skipping " + std::to_string(skip));
    std::string expected;
    for (const BpsFirstPass& settings : {alone_, shared_[0], shared_[1], shared_[2]}) {
      BpsFirstPassSettings() = settings;
      dir_.Write("game.bin", original);
      dir_.Write("mod.bin", modified);
      dir_.Write("p.bps", "old");
      platform_.AddReadFault(dir_ / file, 400000, "Input/output error", skip);
      front_.output.clear();
      EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\nPrint after\n"), 1);
      platform_.read_faults.clear();
      EXPECT_EQ(dir_.Read("p.bps"), "old");
      EXPECT_EQ(platform_.open_outputs, 0);
      if (expected.empty()) expected = front_.output;
      EXPECT_EQ(front_.output, expected);
      EXPECT_NE(front_.output.find("Input/output error"), std::string::npos) << front_.output;
    }
  }
  for (const BpsFirstPass& settings : {alone_, shared_[0], shared_[1], shared_[2]}) {
    BpsFirstPassSettings() = settings;
    front_.output.clear();
    front_.stop = false;
    front_.stop_checks = 0;
    front_.stop_at_check = 2;
    EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\nPrint after\n"), 1);
    EXPECT_EQ(front_.output, msg::kBatchStopped);
    EXPECT_EQ(dir_.Read("p.bps"), "old");
    EXPECT_EQ(platform_.open_outputs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Patch, FirstPassTest,
                         ::testing::Values(uint64_t{4096}, uint64_t{64} << 20),
                         [](const auto& test) {
                           return test.param == 4096 ? "Blocks4k" : "Blocks64M";
                         });

// A fourth operand of MakePatch: the file whose bytes a BPS patch keeps as its metadata.
struct MetadataCase {
  const char* Name;
  std::string Metadata;
};

void PrintTo(const MetadataCase& c, std::ostream* os) {
  *os << c.Name;
}

const MetadataCase kMetadataCases[] = {
    {"a line of text", "Hard mode by Anna\n"},
    {"an empty file", ""},
    {"bytes of every kind", std::string("\0\x01\x7F\x80\xFF\"\\", 7)},
    {"longer than a one-byte size", std::string(300, 'm') + "end"},
};

class MetadataTest : public PatchTest, public ::testing::WithParamInterface<MetadataCase> {};

TEST_P(MetadataTest, TheBpsKeepsTheFileAndStillAppliesAsTheDecoderHere) {
  const MetadataCase& param = GetParam();
  std::string original = Counting(5000), modified = Flipped(original, 100, 7, 40);
  dir_.Write("game.bin", original);
  dir_.Write("mod.bin", modified);
  dir_.Write("meta.txt", param.Metadata);
  ASSERT_EQ(Run("MakePatch game.bin mod.bin p.bps meta.txt\nPrint after\n"
                "ApplyPatch p.bps game.bin out.bin\n"),
            0)
      << front_.output;
  EXPECT_EQ(front_.output, "after\n");
  std::string metadata = "not read";
  std::optional<std::string> decoded = DecodeBps(dir_.Read("p.bps"), original, nullptr, &metadata);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, modified);
  EXPECT_EQ(metadata, param.Metadata);
  EXPECT_EQ(dir_.Read("out.bin"), modified);
}

INSTANTIATE_TEST_SUITE_P(Patch, MetadataTest, ::testing::ValuesIn(kMetadataCases),
                         testing::NameField());

TEST_F(PatchTest, WithoutAFourthOperandTheBpsHasNoMetadata) {
  dir_.Write("game.bin", "abcdef");
  dir_.Write("mod.bin", "abXdef");
  ASSERT_EQ(Run("MakePatch game.bin mod.bin p.bps\nMakePatch game.bin mod.bin q.bps\n"), 0);
  std::string metadata = "not read";
  ASSERT_TRUE(DecodeBps(dir_.Read("p.bps"), "abcdef", nullptr, &metadata));
  EXPECT_EQ(metadata, "");
}

TEST_F(PatchTest, TheEndingOfThePatchNameChoosesTheFormatInAnyCase) {
  dir_.Write("game.bin", "abcdef");
  dir_.Write("mod.bin", "abXdef");
  EXPECT_EQ(Run("MakePatch game.bin mod.bin a.IpS\nMakePatch game.bin mod.bin b.BPS\n"), 0);
  EXPECT_EQ(dir_.Read("a.IpS").substr(0, 5), "PATCH");
  EXPECT_EQ(dir_.Read("b.BPS").substr(0, 4), "BPS1");
}

struct RefusedCase {
  const char* Name;
  std::string Script;   // run with game.bin and mod.bin in place, out.bin and p.ips "old"
  std::string Message;  // the message, with %s for the file it names in the folder
  std::string Named;
};

std::vector<RefusedCase> MakeRefusedCases() {
  return {
      {"another ending", "MakePatch game.bin mod.bin p.txt\n", msg::kPatchNameEnding, "p.txt"},
      {"no ending", "MakePatch game.bin mod.bin patch\n", msg::kPatchNameEnding, "patch"},
      {"a missing original", "MakePatch none.bin mod.bin p.ips\n",
       std::string(msg::kCantFindFileCopy) + "\n", "none.bin"},
      {"a missing modified file", "MakePatch game.bin none.bin p.bps\n",
       std::string(msg::kCantFindFileCopy) + "\n", "none.bin"},
      {"a change past 16 MiB for IPS", "MakePatch big.bin bigmod.bin p.ips\n",
       msg::kPatchTooLargeForIps, "p.ips"},
      {"growth past 16 MiB for IPS", "MakePatch game.bin big.bin p.ips\n",
       msg::kPatchTooLargeForIps, "p.ips"},
      {"a shorter file of 16 MiB or more for IPS", "MakePatch big.bin bigshort.bin p.ips\n",
       msg::kPatchTooLargeForIps, "p.ips"},
      {"metadata for IPS", "MakePatch game.bin mod.bin p.ips meta.txt\n", msg::kPatchMetadataInIps,
       "p.ips"},
      {"a missing metadata file", "MakePatch game.bin mod.bin p.bps none.txt\n",
       std::string(msg::kCantFindFileCopy) + "\n", "none.txt"},
  };
}

class MakePatchRefusedTest : public PatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MakePatchRefusedTest, StopsTheBatchAndWritesNothing) {
  const RefusedCase& param = GetParam();
  std::string big = Counting(17 * kMiB);
  dir_.Write("game.bin", Counting(1000));
  dir_.Write("mod.bin", Counting(1000, 9));
  dir_.Write("big.bin", big);
  dir_.Write("bigmod.bin", Flipped(big, 16 * kMiB + 5, 1, 1));
  dir_.Write("bigshort.bin", big.substr(0, 16 * kMiB));
  dir_.Write("meta.txt", "Hard mode");
  dir_.Write("p.ips", "old");
  EXPECT_EQ(Run(param.Script + "Print after\n"), 1);
  EXPECT_EQ(front_.output, Message(param.Message.c_str(), param.Named));
  EXPECT_EQ(dir_.Read("p.ips"), "old");
  EXPECT_FALSE(dir_.Exists("p.bps"));
  EXPECT_FALSE(dir_.Exists("p.txt"));
  EXPECT_EQ(platform_.open_outputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Patch, MakePatchRefusedTest, ::testing::ValuesIn(MakeRefusedCases()),
                         testing::NameField());

// A BPS patch from "abcdefgh" to "abXdefgh" with everything about it right.
const std::string kSource = "abcdefghijklmnop";
const std::string kTarget = "abXdefghijklmnopQ";

std::string GoodBps() {
  return BpsBuilder(kSource, kTarget.size())
      .SourceRead(2)
      .TargetRead("X")
      .SourceRead(13)
      .TargetRead("Q")
      .Finish(kTarget);
}

std::string GoodIps() {
  return std::string("PATCH") + std::string("\x00\x00\x02\x00\x01X", 6) +
         std::string("\x00\x00\x10\x00\x01Q", 6) + "EOF";
}

std::string FlipByte(std::string bytes, size_t at) {
  bytes[at] ^= 0x01;
  return bytes;
}

std::vector<RefusedCase> ApplyRefusedCases() {
  std::string bps = GoodBps();
  std::string ips = GoodIps();
  return {
      {"a BPS patch for another file of the same size", bps, msg::kPatchWrongSource, ""},
      {"a BPS patch for a shorter file", bps, msg::kPatchWrongSource, "short"},
      {"a BPS patch with a byte changed", FlipByte(bps, 8), msg::kPatchDamaged, ""},
      {"a BPS patch with its patch CRC changed", FlipByte(bps, bps.size() - 1), msg::kPatchDamaged,
       ""},
      {"a BPS patch cut short", bps.substr(0, bps.size() - 5), msg::kPatchDamaged, ""},
      {"a BPS patch of its header only", "BPS1", msg::kPatchDamaged, ""},
      {"a BPS patch whose target CRC is wrong",
       BpsBuilder(kSource, kTarget.size())
           .SourceRead(2)
           .TargetRead("X")
           .SourceRead(13)
           .TargetRead("Q")
           .Finish("something else"),
       msg::kPatchWrongResult, ""},
      {"a BPS patch that reads past the target's size",
       BpsBuilder(kSource, 4).SourceRead(2).TargetRead("XYZ").Finish("abXY"),
       Format(msg::kPatchSizeDisagrees, "%s", 4ull, 5ull), ""},
      {"a BPS patch whose TargetCopy reaches ahead",
       BpsBuilder(kSource, 4).TargetRead("ab").TargetCopy(2, 5).Finish("abab"), msg::kPatchDamaged,
       ""},
      {"a BPS patch whose SourceCopy reaches before the source",
       BpsBuilder(kSource, 2).SourceCopy(2, -1).Finish("ab"), msg::kPatchDamaged, ""},
      {"a BPS patch that makes too little", BpsBuilder(kSource, 4).SourceRead(2).Finish("abcd"),
       Format(msg::kPatchSizeDisagrees, "%s", 4ull, 2ull), ""},
      {"an IPS patch without its end marker", ips.substr(0, ips.size() - 3), msg::kPatchDamaged,
       ""},
      {"an IPS patch cut inside a record", ips.substr(0, 13), msg::kPatchDamaged, ""},
      {"an IPS patch with bytes after its end other than a length", ips + "\x01\x02",
       msg::kPatchDamaged, ""},
      {"neither format", "PATC", msg::kPatchUnknownFormat, ""},
      {"an empty file", "", msg::kPatchUnknownFormat, ""},
  };
}

class ApplyPatchRefusedTest : public PatchTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ApplyPatchRefusedTest, StopsTheBatchAndWritesNothing) {
  const RefusedCase& param = GetParam();
  std::string original = kSource;
  if (param.Named == "short") original = kSource.substr(0, 10);
  if (param.Message == msg::kPatchWrongSource && param.Named.empty()) original[3] = 'D';
  dir_.Write("patch.bin", param.Script);
  dir_.Write("game.bin", original);
  dir_.Write("out.bin", "old");
  EXPECT_EQ(Run("ApplyPatch patch.bin game.bin out.bin\nPrint after\n"), 1);
  std::string expected = param.Message == msg::kPatchWrongSource
                             ? Format(param.Message.c_str(), "patch.bin", "game.bin")
                             : Message(param.Message.c_str(), "patch.bin");
  EXPECT_EQ(front_.output, expected);
  EXPECT_EQ(dir_.Read("out.bin"), "old");
  EXPECT_EQ(platform_.open_outputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Patch, ApplyPatchRefusedTest, ::testing::ValuesIn(ApplyRefusedCases()),
                         testing::NameField());

TEST_F(PatchTest, TheWellFormedPatchesOfTheRefusedCasesApply) {
  for (const std::string& patch : {GoodBps(), GoodIps()}) {
    dir_.Write("patch.bin", patch);
    dir_.Write("game.bin", kSource);
    EXPECT_EQ(Run("ApplyPatch patch.bin game.bin out.bin\n"), 0);
    EXPECT_EQ(dir_.Read("out.bin"), kTarget);
  }
}

// Patches whose file can't be right, or can't fit where it goes: refused before a byte is
// written, however many the patch claims. The patch code's blocks are small here, so that
// an applier that found out only later would have written some.
struct BeforeWritingCase {
  const char* Name;
  std::string Patch;  // applied to kSource
  std::optional<uint64_t> FreeSpace;
  std::string Output;                 // the message, with %s for the patch
  std::optional<std::string> Result;  // the file made, for a patch that is applied
};

constexpr uint64_t kTwoGiB = uint64_t{1} << 31;

std::vector<BeforeWritingCase> BeforeWritingCases() {
  const std::string head = Counting(8192, 11);
  const uint64_t made = head.size() + 4;
  std::string ips_far = std::string("PATCH") + std::string("\xFF\xFF\xF0\x00\x01Z", 6) + "EOF";
  std::string ips_cut = std::string("PATCH") + std::string("\x20\x00\x00\x00\x01Z", 6) + "EOF" +
                        std::string("\x00\x00\x64", 3);
  return {
      {"a BPS patch that claims 2 GiB and makes 8 KiB",
       BpsBuilder(kSource, kTwoGiB).TargetRead(head).Finish("x"), std::nullopt,
       Format(msg::kPatchSizeDisagrees, "%s", 2147483648ull, 8192ull), std::nullopt},
      {"a BPS patch whose actions make more than it claims",
       BpsBuilder(kSource, made - 1).TargetRead(head).TargetRead("wxyz").Finish("x"), std::nullopt,
       Format(msg::kPatchSizeDisagrees, "%s", 8195ull, 8196ull), std::nullopt},
      {"a BPS patch whose TargetCopy reaches ahead after 8 KiB",
       BpsBuilder(kSource, made).TargetRead(head).TargetCopy(4, 9000).Finish("x"), std::nullopt,
       msg::kPatchDamaged, std::nullopt},
      {"a BPS patch whose SourceRead reaches past the source after 8 KiB",
       BpsBuilder(kSource, made).TargetRead(head).SourceRead(4).Finish("x"), std::nullopt,
       msg::kPatchDamaged, std::nullopt},
      {"a BPS patch whose SourceCopy reaches past the source after 8 KiB",
       BpsBuilder(kSource, made).TargetRead(head).SourceCopy(4, 14).Finish("x"), std::nullopt,
       msg::kPatchDamaged, std::nullopt},
      // A few bytes that make 2 GiB, all copied from the first: right but for the CRC, which
      // only the written file could show.
      {"a short BPS patch that makes 2 GiB, more than the free space",
       BpsBuilder(kSource, kTwoGiB).TargetRead("x").TargetCopy(kTwoGiB - 1, 0).Finish("x"),
       uint64_t{1} << 20, Format(msg::kPatchNoRoom, "%s", 2147483648ull, 1048576ull, "out.bin"),
       std::nullopt},
      {"an IPS patch with a record far past the end, more than the free space", ips_far,
       uint64_t{1} << 20, Format(msg::kPatchNoRoom, "%s", 16777201ull, 1048576ull, "out.bin"),
       std::nullopt},
      {"an IPS patch whose length cuts its file below the free space", ips_cut, uint64_t{1} << 20,
       "", kSource + std::string(100 - kSource.size(), '\0')},
      {"a patch whose file takes exactly the free space", GoodBps(), kTarget.size(), "", kTarget},
  };
}

class BeforeWritingTest : public PatchTest,
                          public ::testing::WithParamInterface<BeforeWritingCase> {};

TEST_P(BeforeWritingTest, RefusesWhatCantBeRightOrCantFit) {
  const BeforeWritingCase& param = GetParam();
  engine_.options().StopCheckBlock = 4096;
  platform_.output_budget = 4 * kMiB;  // an applier that goes ahead fails like a full disk
  platform_.free_space = param.FreeSpace;
  dir_.Write("patch.bin", param.Patch);
  dir_.Write("game.bin", kSource);
  dir_.Write("out.bin", "old");
  EXPECT_EQ(Run("ApplyPatch patch.bin game.bin out.bin\nPrint after\n"), param.Result ? 0 : 1);
  if (param.Result) {
    EXPECT_EQ(front_.output, "after\n");
    EXPECT_TRUE(dir_.Read("out.bin") == *param.Result);
    return;
  }
  EXPECT_EQ(front_.output, Message(param.Output.c_str(), "patch.bin"));
  EXPECT_EQ(platform_.output_used, 0u);
  EXPECT_EQ(dir_.Read("out.bin"), "old");
  EXPECT_EQ(platform_.open_outputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Patch, BeforeWritingTest, ::testing::ValuesIn(BeforeWritingCases()),
                         testing::NameField());

struct HandBuiltCase {
  const char* Name;
  std::string Source;
  std::string Patch;
  std::string Target;
};

std::vector<HandBuiltCase> HandBuiltCases() {
  std::vector<HandBuiltCase> cases;
  {
    // Copies from the source ahead of and behind the output, and from the target overlapping
    // what it makes.
    std::string source = "ABCDEFGHIJ";
    std::string target = "HIJxyHIJxyHIJxABCxxxxxxxxxxD";
    cases.push_back({"SourceCopy and TargetCopy", source,
                     BpsBuilder(source, target.size())
                         .SourceCopy(3, 7)
                         .TargetRead("xy")
                         .TargetCopy(9, 0)
                         .SourceCopy(3, -10)
                         .TargetRead("x")
                         .TargetCopy(9, 8)
                         .SourceCopy(1, 0)
                         .Finish(target),
                     target});
  }
  {
    // A copy from far behind: the bytes are in the output already, read back from it. Then
    // a run of the last byte, copied from the byte before each.
    std::string source = Counting(3 * kMiB, 7);
    std::string head = Counting(2 * kMiB + 17, 8);
    std::string target = head + source.substr(head.size(), 100) + head.substr(5, kMiB + 3);
    int64_t last = static_cast<int64_t>(target.size()) - 1;
    target += std::string(300000, target.back());
    cases.push_back({"TargetCopy from output written long before", source,
                     BpsBuilder(source, target.size())
                         .TargetRead(head)
                         .SourceRead(100)
                         .TargetCopy(kMiB + 3, 5)
                         .TargetCopy(300000, last - static_cast<int64_t>(5 + kMiB + 3))
                         .Finish(target),
                     target});
  }
  {
    // A pattern of three bytes repeated across many blocks.
    std::string source = "s";
    std::string target;
    for (int i = 0; i < 1000000; ++i) target += "xyz"[i % 3];
    cases.push_back({"TargetCopy of a short pattern", source,
                     BpsBuilder(source, target.size())
                         .TargetRead("xyz")
                         .TargetCopy(target.size() - 3, 0)
                         .Finish(target),
                     target});
  }
  {
    std::string source = "0123456789";
    cases.push_back({"IPS records out of order, overlapping, with a run and past the end", source,
                     std::string("PATCH") + std::string("\x00\x00\x05\x00\x02QR", 7) +
                         std::string("\x00\x00\x01\x00\x00\x00\x03z", 8) +
                         std::string("\x00\x00\x02\x00\x01w", 6) +
                         std::string("\x00\x00\x0C\x00\x01"
                                     "E",
                                     6) +
                         "EOF",
                     std::string("0zwz4QR789\0\0E", 13)});
  }
  {
    std::string source = "0123456789";
    cases.push_back({"IPS with a length after the end marker", source,
                     std::string("PATCH") + std::string("\x00\x00\x01\x00\x01z", 6) + "EOF" +
                         std::string("\x00\x00\x04", 3),
                     "0z23"});
    cases.push_back({"IPS with a length at or past the result's", source,
                     std::string("PATCH") + "EOF" + std::string("\x00\x00\x20", 3), source});
  }
  {
    // Runs of length 0: the first is the one the fuzzer found, where no record writes a byte
    // and the bytes held for the records are none.
    const std::string run0_at_start("\x00\x00\x00\x00\x00\x00\x00\x41", 8);
    const std::string run0_far("\x00\x01\x00\x00\x00\x00\x00\x41", 8);
    cases.push_back({"IPS run of length 0 where no record writes", "abc\n",
                     "PATCH" + run0_at_start + "EOF", "abc\n"});
    cases.push_back(
        {"IPS run of length 0 on an empty original", "", "PATCH" + run0_at_start + "EOF", ""});
    cases.push_back({"IPS run of length 0 past the end lengthens nothing", "abc\n",
                     "PATCH" + run0_far + "EOF", "abc\n"});
    cases.push_back({"IPS run of length 0 among records", "0123456789",
                     std::string("PATCH") + std::string("\x00\x00\x02\x00\x01x", 6) + run0_far +
                         std::string("\x00\x00\x0B\x00\x01"
                                     "E",
                                     6) +
                         std::string("\x00\x00\x04\x00\x00\x00\x00\x41", 8) + "EOF",
                     std::string("01x3456789\0E", 12)});
  }
  return cases;
}

class HandBuiltPatchTest : public PatchTest, public ::testing::WithParamInterface<HandBuiltCase> {};

TEST_P(HandBuiltPatchTest, AppliesAsTheDecoderHere) {
  const HandBuiltCase& param = GetParam();
  engine_.options().StopCheckBlock = 4096;
  std::optional<std::string> decoded = param.Patch.compare(0, 4, "BPS1") == 0
                                           ? DecodeBps(param.Patch, param.Source)
                                           : DecodeIps(param.Patch, param.Source);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(*decoded == param.Target);
  dir_.Write("patch.bin", param.Patch);
  dir_.Write("game.bin", param.Source);
  EXPECT_EQ(Run("ApplyPatch patch.bin game.bin out.bin\n"), 0);
  EXPECT_EQ(front_.output, "");
  EXPECT_TRUE(dir_.Read("out.bin") == param.Target);
}

INSTANTIATE_TEST_SUITE_P(Patch, HandBuiltPatchTest, ::testing::ValuesIn(HandBuiltCases()),
                         testing::NameField());

TEST_F(PatchTest, ApplyPatchTakesTheDefaultBases) {
  platform_.AddFile("/work/src/game.bin", kSource);
  platform_.AddFile("/work/src/p.bps", GoodBps());
  platform_.AddFolder("/work/dest");
  EXPECT_EQ(Run("SrcPath ..\\src\nDestPath ..\\dest\nApplyPatch p.bps game.bin out.bin\n"
                "MakePatch game.bin #dest\\out.bin back.ips\n"),
            0)
      << front_.output;
  EXPECT_EQ(platform_.File("/work/dest/out.bin").value_or(""), kTarget);
  EXPECT_EQ(platform_.File("/work/dest/back.ips").value_or(""), GoodIps());
}

TEST_F(PatchTest, AStopDropsThePatch) {
  engine_.options().StopCheckBlock = 4096;
  front_.stop_at_check = 4;
  dir_.Write("game.bin", Counting(100000));
  dir_.Write("mod.bin", Counting(100000, 2));
  EXPECT_EQ(Run("MakePatch game.bin mod.bin p.bps\nPrint after\n"), 1);
  EXPECT_EQ(front_.output, msg::kBatchStopped);
  EXPECT_FALSE(dir_.Exists("p.bps"));
  EXPECT_EQ(platform_.open_outputs, 0);
}

TEST_F(PatchTest, AFullDiskKeepsTheOldTarget) {
  dir_.Write("game.bin", Counting(100000));
  dir_.Write("p.bps", GoodBps());
  dir_.Write("out.bin", "old");
  dir_.Write("src.bin", kSource);
  platform_.output_budget = 100;
  EXPECT_EQ(Run("ApplyPatch p.bps src.bin out.bin\n"), 0);
  platform_.output_budget = 10;
  platform_.output_used = 0;
  EXPECT_EQ(Run("MakePatch src.bin game.bin out.bin.ips\n"), 1);
  EXPECT_EQ(front_.output,
            Format("Can't write file: %s\n%s\n", "out.bin.ips", msg::kDiskMayBeFull));
  EXPECT_FALSE(dir_.Exists("out.bin.ips"));
}

}  // namespace
}  // namespace varnoke
