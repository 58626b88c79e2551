#include "engine/batch/file_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/native_platform.h"
#include "support/temp_dir.h"

namespace varnoke {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes 0, 1, 2, ... (wrapping after 255), distinct enough to show any misplaced byte.
Bytes Counting(size_t size, uint8_t first = 0) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// An input file in memory whose "changed on disk" state and read failures a test controls.
class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(Bytes data) : data_(std::move(data)) {}
  uint64_t Size() const override { return data_.size(); }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    ++reads;
    largest_read = std::max(largest_read, out.size());
    if (fail_reads || offset + out.size() > data_.size()) return Status::Failed;
    std::copy_n(data_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
    return Status::Ok;
  }
  bool Unchanged() override { return !changed; }
  FileIdentity Identity() const override { return {}; }

  bool changed = false;
  bool fail_reads = false;
  int reads = 0;
  size_t largest_read = 0;

 private:
  Bytes data_;
};

// An output that keeps what was written; it can be told to fail after some bytes.
class MemoryOutput : public OutputFile {
 public:
  Status Write(std::span<const uint8_t> bytes) override {
    if (written.size() + bytes.size() > budget) return Status::Failed;
    written.insert(written.end(), bytes.begin(), bytes.end());
    return Status::Ok;
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    ++copies;
    Bytes block(static_cast<size_t>(length));
    if (Failed(source.ReadAt(offset, block))) return Status::Failed;
    return Write(block);
  }
  Status Commit() override { return Status::Ok; }

  Bytes written;
  size_t budget = SIZE_MAX;
  int copies = 0;
};

// What the image should hold: the file's bytes, zeros up to the grown size, the patches in
// order over them.
struct Model {
  Bytes bytes;
  void Grow(uint64_t size) {
    if (size > bytes.size()) bytes.resize(static_cast<size_t>(size), 0);
  }
  void Patch(uint64_t offset, const Bytes& patch) {
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<ptrdiff_t>(offset));
  }
  // An include file of these bytes, each group of group bytes reversed.
  void PatchIncluded(uint64_t offset, const Bytes& file, unsigned group) {
    for (size_t p = 0; p < file.size(); ++p) {
      bytes[static_cast<size_t>(offset + p)] = file[p / group * group + group - 1 - p % group];
    }
  }
  Bytes Read(uint64_t offset, size_t length, uint8_t fill) const {
    Bytes out(length, fill);
    for (size_t i = 0; i < length; ++i) {
      if (offset + i < bytes.size()) out[i] = bytes[static_cast<size_t>(offset + i)];
    }
    return out;
  }
};

struct Step {
  uint64_t GrowTo;  // 0: no growing in this step
  uint64_t Offset;  // where the patch goes
  size_t Length;    // patch length (0: no patch)
  uint8_t First;    // first byte of the patch (the rest count up from it)
  // 0: the patch is bytes; 1, 2 or 4: it is an include file of those bytes, kept in its file,
  // with its groups of that many bytes reversed (Length a multiple of it).
  uint8_t Group = 0;
};

// An include of the bytes as a stretch of its file, kept open in memory.
Piece Stretch(const Bytes& file, unsigned group, MemoryInput** input = nullptr) {
  auto open = std::make_unique<MemoryInput>(file);
  if (input != nullptr) *input = open.get();
  return IncludedStretch("inc.bin", std::move(open), group);
}

struct ImageCase {
  const char* Name;
  size_t FileSize;
  std::vector<Step> Steps;
};

// Builds the image and the model side by side.
void Build(const ImageCase& c, FileImage& image, Model& model, MemoryInput** input = nullptr) {
  auto file = std::make_unique<MemoryInput>(Counting(c.FileSize, 0x40));
  if (input != nullptr) *input = file.get();
  image.Load("game.bin", std::move(file));
  model.bytes = Counting(c.FileSize, 0x40);
  for (const Step& step : c.Steps) {
    if (step.GrowTo != 0) {
      image.Grow(step.GrowTo);
      model.Grow(step.GrowTo);
    }
    if (step.Length == 0) continue;
    Bytes patch = Counting(step.Length, step.First);
    if (step.Group == 0) {
      image.Patch(step.Offset, patch);
      model.Patch(step.Offset, patch);
    } else {
      image.Patch(step.Offset, Stretch(patch, step.Group));
      model.PatchIncluded(step.Offset, patch, step.Group);
    }
  }
}

const std::vector<ImageCase>& ImageCases() {
  static const std::vector<ImageCase> cases = {
      {"plain file", 100, {}},
      {"empty file", 0, {}},
      {"empty file grown", 0, {{40, 0, 0, 0}}},
      {"grown past the file", 50, {{90, 0, 0, 0}}},
      {"one patch inside", 100, {{0, 10, 5, 0xA0}}},
      {"patch at the start", 100, {{0, 0, 7, 0xA0}}},
      {"patch at the very end", 100, {{0, 95, 5, 0xA0}}},
      {"patch across the file end into grown bytes", 60, {{80, 55, 10, 0xA0}}},
      {"patch inside grown bytes", 20, {{64, 40, 8, 0xA0}}},
      {"later patch covers an earlier one", 100, {{0, 20, 4, 0xA0}, {0, 18, 10, 0xC0}}},
      {"later patch inside an earlier one splits it", 100, {{0, 10, 30, 0xA0}, {0, 20, 5, 0xC0}}},
      {"later patch overlaps the head", 100, {{0, 30, 10, 0xA0}, {0, 25, 8, 0xC0}}},
      {"later patch overlaps the tail", 100, {{0, 30, 10, 0xA0}, {0, 35, 10, 0xC0}}},
      {"later patch spans several",
       100,
       {{0, 10, 5, 0xA0}, {0, 20, 5, 0xB0}, {0, 30, 5, 0xC0}, {0, 12, 21, 0xD0}}},
      {"same offset, shorter second", 100, {{0, 40, 10, 0xA0}, {0, 40, 3, 0xC0}}},
      {"same offset, longer second", 100, {{0, 40, 3, 0xA0}, {0, 40, 10, 0xC0}}},
      {"touching patches stay apart", 100, {{0, 10, 5, 0xA0}, {0, 15, 5, 0xB0}, {0, 5, 5, 0xC0}}},
      {"many small patches then one big",
       64,
       {{0, 1, 1, 1}, {0, 3, 1, 3}, {0, 5, 1, 5}, {0, 7, 1, 7}, {0, 0, 9, 0xE0}, {0, 8, 2, 0xF0}}},
      {"grow, patch, grow again", 30, {{40, 35, 5, 0xA0}, {70, 60, 10, 0xB0}}},
      // Stretches of include files, as the patches of large includes are.
      {"include stretch", 100, {{0, 10, 30, 0x80, 1}}},
      {"Swap16 stretch", 100, {{0, 11, 30, 0x80, 2}}},
      {"Swap32 stretch", 100, {{0, 9, 32, 0x80, 4}}},
      {"Swap32 stretch cut by bytes inside every group position",
       100,
       {{0, 8, 32, 0x80, 4},
        {0, 9, 1, 0xA0},
        {0, 14, 1, 0xA1},
        {0, 19, 1, 0xA2},
        {0, 24, 4, 0xA3}}},
      {"Swap16 stretch cut on both sides mid-group",
       100,
       {{0, 10, 40, 0x80, 2}, {0, 0, 13, 0xA0}, {0, 47, 10, 0xB0}}},
      {"Swap32 stretch split by a stretch mid-group",
       100,
       {{0, 10, 40, 0x80, 4}, {0, 21, 10, 0xC0, 2}}},
      {"stretch over bytes", 100, {{0, 10, 5, 0xA0}, {0, 12, 8, 0x80, 4}}},
      {"stretch across the file end into grown bytes", 40, {{80, 30, 24, 0x80, 4}}},
      {"stretch wholly covered", 100, {{0, 20, 8, 0x80, 2}, {0, 18, 12, 0xA0}}},
      {"the same offset twice, a shorter stretch second",
       100,
       {{0, 40, 16, 0x80, 4}, {0, 40, 6, 0xC0, 2}}},
  };
  return cases;
}

class FileImageCaseTest : public ::testing::TestWithParam<ImageCase> {};

// Every stretch, from every offset, reads as the model says, with the fill past the end.
TEST_P(FileImageCaseTest, ReadMatchesTheModelEverywhere) {
  const ImageCase& c = GetParam();
  FileImage image;
  Model model;
  Build(c, image, model);
  ASSERT_EQ(image.Size(), model.bytes.size()) << c.Name;
  uint64_t size = image.Size();
  for (uint64_t offset = 0; offset <= size + 3; ++offset) {
    for (size_t length :
         {size_t{0}, size_t{1}, size_t{2}, size_t{7}, static_cast<size_t>(size + 5)}) {
      Bytes got(length, 0x55);
      ASSERT_FALSE(Failed(image.Read(offset, got, 0x0D))) << c.Name;
      ASSERT_EQ(got, model.Read(offset, length, 0x0D))
          << c.Name << " at " << offset << " length " << length;
    }
  }
}

// Writing any stretch gives the same bytes as reading it, and the file's unpatched bytes go
// by the output's copy rather than through the engine.
TEST_P(FileImageCaseTest, WriteToMatchesTheModel) {
  const ImageCase& c = GetParam();
  FileImage image;
  Model model;
  Build(c, image, model);
  uint64_t size = image.Size();
  for (uint64_t offset = 0; offset <= size; ++offset) {
    for (uint64_t length : {uint64_t{0}, uint64_t{1}, uint64_t{6}, size - offset}) {
      if (offset + length > size) continue;
      MemoryOutput out;
      ASSERT_FALSE(Failed(image.WriteTo(out, offset, length))) << c.Name;
      ASSERT_EQ(out.written, model.Read(offset, static_cast<size_t>(length), 0))
          << c.Name << " at " << offset << " length " << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Images, FileImageCaseTest, ::testing::ValuesIn(ImageCases()),
                         [](const auto& param_info) {
                           std::string name = param_info.param.Name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Random images: grown, patched with bytes and with stretches of every group, each cutting the
// earlier ones wherever it lands; every read and write agrees with the model.
TEST(FileImageRandomTest, ReadAndWriteToMatchTheModel) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    auto below = [&](uint64_t n) { return n == 0 ? 0 : random() % n; };
    ImageCase c{"random", static_cast<size_t>(below(48)), {}};
    uint64_t size = c.FileSize;
    for (int steps = 1 + static_cast<int>(below(8)); steps > 0; --steps) {
      Step step{0, 0, 0, static_cast<uint8_t>(random()), 0};
      if (below(4) == 0) size = step.GrowTo = size + 1 + below(24);
      static constexpr uint8_t kGroups[] = {0, 1, 2, 4};
      step.Group = kGroups[below(4)];
      unsigned unit = std::max<unsigned>(step.Group, 1);
      step.Length = static_cast<size_t>(below(size / unit + 1) * unit);
      step.Offset = below(size - step.Length + 1);
      c.Steps.push_back(step);
    }
    FileImage image;
    Model model;
    Build(c, image, model);
    ASSERT_EQ(image.Size(), model.bytes.size());
    for (uint64_t offset = 0; offset <= size; ++offset) {
      for (size_t length : {size_t{1}, size_t{3}, static_cast<size_t>(size + 2)}) {
        Bytes got(length, 0x55);
        ASSERT_FALSE(Failed(image.Read(offset, got, 0x0D)));
        ASSERT_EQ(got, model.Read(offset, length, 0x0D))
            << "seed " << seed << " at " << offset << " length " << length;
      }
      uint64_t length = below(size - offset + 1);
      MemoryOutput out;
      ASSERT_FALSE(Failed(image.WriteTo(out, offset, length)));
      ASSERT_EQ(out.written, model.Read(offset, static_cast<size_t>(length), 0))
          << "seed " << seed << " write at " << offset << " length " << length;
    }
  }
}

// A large include never sits in memory whole: an unswapped stretch goes by the output's copy,
// a swapped one through blocks of at most 1 MiB, cut pieces included.
TEST(FileImageTest, LargeStretchesAreWrittenInBlocks) {
  const uint64_t kSize = (uint64_t{3} << 20) + 12;
  for (unsigned group : {1u, 2u, 4u}) {
    FileImage image;
    image.Load("game.bin", std::make_unique<MemoryInput>(Counting(kSize + 100, 0x40)));
    Model model{Counting(kSize + 100, 0x40)};
    Bytes file = Counting(static_cast<size_t>(kSize), 0x11);
    MemoryInput* include;
    image.Patch(50, Stretch(file, group, &include));
    model.PatchIncluded(50, file, group);
    image.Patch(50 + (uint64_t{1} << 20) + 1, Bytes{0xEE, 0xEE, 0xEE});  // cuts a group
    model.Patch(50 + (uint64_t{1} << 20) + 1, Bytes{0xEE, 0xEE, 0xEE});
    MemoryOutput out;
    ASSERT_FALSE(Failed(image.WriteTo(out, 0, image.Size())));
    EXPECT_TRUE(out.written == model.bytes) << "group " << group;
    if (group == 1) {
      EXPECT_EQ(out.copies, 2 + 2) << "the two stretches of the file and of the include";
    } else {
      EXPECT_EQ(out.copies, 2) << "only the loaded file's stretches are copied";
      EXPECT_LE(include->largest_read, size_t{1} << 20) << "group " << group;
    }
  }
}

// An include that changes on disk fails the reads and writes that need it and is named; once
// later patches cover it wholly the image no longer depends on it.
TEST(FileImageTest, AChangedIncludeIsNamedAndFailsWhatNeedsIt) {
  FileImage image;
  auto loaded = std::make_unique<MemoryInput>(Counting(100));
  MemoryInput* loaded_input = loaded.get();
  image.Load("game.bin", std::move(loaded));
  MemoryInput* include;
  image.Patch(20, Stretch(Counting(16), 2, &include));
  include->changed = true;
  Bytes got(4, 0);
  EXPECT_FALSE(Failed(image.Read(0, got, 0x0D))) << "before the include";
  EXPECT_TRUE(Failed(image.Read(18, got, 0x0D)));
  MemoryOutput out;
  EXPECT_TRUE(Failed(image.WriteTo(out, 0, 100)));
  EXPECT_FALSE(image.SourceUnchanged());
  std::string name;
  EXPECT_EQ(image.FindChangedFile(&name), FileImage::ChangedFile::Include);
  EXPECT_EQ(name, "inc.bin");

  loaded_input->changed = true;
  EXPECT_EQ(image.FindChangedFile(&name), FileImage::ChangedFile::Loaded);
  EXPECT_EQ(name, "game.bin");
  loaded_input->changed = false;

  image.Patch(19, Counting(18, 0xA0));
  EXPECT_EQ(image.FindChangedFile(), FileImage::ChangedFile::None);
  MemoryOutput after;
  EXPECT_FALSE(Failed(image.WriteTo(after, 0, 100)));
}

TEST(FileImageTest, AnEmptyImageReadsAsFill) {
  FileImage image;
  EXPECT_EQ(image.Size(), 0u);
  Bytes got(5, 0);
  EXPECT_FALSE(Failed(image.Read(0, got, 0xFF)));
  EXPECT_EQ(got, Bytes(5, 0xFF));
  EXPECT_TRUE(image.SourceUnchanged());
}

TEST(FileImageTest, AnOffsetNearTheLargestValueReadsAsFill) {
  FileImage image;
  image.Load("f", std::make_unique<MemoryInput>(Counting(10)));
  Bytes got(16, 0);
  EXPECT_FALSE(Failed(image.Read(UINT64_MAX - 4, got, 0x0D)));
  EXPECT_EQ(got, Bytes(16, 0x0D));
}

TEST(FileImageTest, ReleaseEmptiesTheImageAndDropsPatches) {
  FileImage image;
  image.Load("f", std::make_unique<MemoryInput>(Counting(10)));
  image.Patch(2, {0xEE});
  image.Grow(20);
  image.Release();
  EXPECT_EQ(image.Size(), 0u);
  EXPECT_EQ(image.Path(), "");
  Bytes got(3, 0);
  EXPECT_FALSE(Failed(image.Read(0, got, 0x0D)));
  EXPECT_EQ(got, Bytes(3, 0x0D));
}

TEST(FileImageTest, LoadingAgainReplacesBytesPatchesAndSize) {
  FileImage image;
  image.Load("first", std::make_unique<MemoryInput>(Counting(10)));
  image.Patch(0, {0xEE, 0xEE});
  image.Grow(30);
  image.Load("second", std::make_unique<MemoryInput>(Counting(4, 0x80)));
  EXPECT_EQ(image.Size(), 4u);
  EXPECT_EQ(image.Path(), "second");
  Bytes got(6, 0);
  EXPECT_FALSE(Failed(image.Read(0, got, 0x0D)));
  EXPECT_EQ(got, (Bytes{0x80, 0x81, 0x82, 0x83, 0x0D, 0x0D}));
}

TEST(FileImageTest, GrowNeverShrinks) {
  FileImage image;
  image.Load("f", std::make_unique<MemoryInput>(Counting(10)));
  image.Grow(4);
  EXPECT_EQ(image.Size(), 10u);
  image.Grow(12);
  image.Grow(11);
  EXPECT_EQ(image.Size(), 12u);
}

// A changed file must not be read as if it were the file that was loaded, wherever the read
// touches it; stretches that lie wholly in grown bytes or beyond the end need no file.
TEST(FileImageTest, AChangedFileFailsOnlyReadsThatNeedIt) {
  struct Case {
    uint64_t Offset;
    size_t Length;
    bool Ok;
  };
  const Case cases[] = {{0, 4, false}, {8, 4, false}, {9, 1, false},
                        {10, 5, true}, {14, 4, true}, {100, 2, true}};
  for (const Case& c : cases) {
    FileImage image;
    auto file = std::make_unique<MemoryInput>(Counting(10));
    MemoryInput* input = file.get();
    image.Load("f", std::move(file));
    image.Grow(16);
    input->changed = true;
    Bytes got(c.Length, 0);
    EXPECT_EQ(!Failed(image.Read(c.Offset, got, 0x0D)), c.Ok) << "at " << c.Offset;
    EXPECT_FALSE(image.SourceUnchanged());
  }
}

TEST(FileImageTest, WriteToTellsAChangedSourceFromAFailedOutput) {
  FileImage image;
  auto file = std::make_unique<MemoryInput>(Counting(10));
  MemoryInput* input = file.get();
  image.Load("f", std::move(file));

  MemoryOutput full;
  full.budget = 3;
  EXPECT_TRUE(Failed(image.WriteTo(full, 0, 10)));
  EXPECT_TRUE(image.SourceUnchanged()) << "the output failed, not the file";

  input->changed = true;
  MemoryOutput out;
  EXPECT_TRUE(Failed(image.WriteTo(out, 0, 10)));
  EXPECT_FALSE(image.SourceUnchanged());
}

TEST(FileImageTest, AReadErrorOfTheFileFailsTheRead) {
  FileImage image;
  auto file = std::make_unique<MemoryInput>(Counting(10));
  file->fail_reads = true;
  image.Load("f", std::move(file));
  Bytes got(4, 0);
  EXPECT_TRUE(Failed(image.Read(2, got, 0x0D)));
}

TEST(FileImageTest, ReadsOnlyWhatIsAsked) {
  // The image reads on demand: loading a file reads none of it.
  FileImage image;
  auto file = std::make_unique<MemoryInput>(Counting(1000));
  MemoryInput* input = file.get();
  image.Load("f", std::move(file));
  EXPECT_EQ(input->reads, 0);
  Bytes got(4, 0);
  EXPECT_FALSE(Failed(image.Read(500, got, 0)));
  EXPECT_EQ(got, Counting(4, static_cast<uint8_t>(500)));
}

// Through the real platform: the kernel copy lands the right stretch of the file, patches and
// grown bytes interleaved, and an edit of the file on disk is noticed.
TEST(FileImageTest, RealFilesThroughThePlatform) {
  testing::TempDir dir;
  NativePlatform host;
  Bytes data = Counting(3000, 7);
  dir.Write("game.bin", std::string(data.begin(), data.end()));
  FileImage image;
  image.Load(dir / "game.bin", host.OpenInput(dir / "game.bin"));
  ASSERT_EQ(image.Size(), 3000u);
  image.Grow(3100);
  image.Patch(1000, Counting(50, 0xA0));
  image.Patch(2990, Counting(20, 0xC0));
  Model model{data};
  model.Grow(3100);
  model.Patch(1000, Counting(50, 0xA0));
  model.Patch(2990, Counting(20, 0xC0));

  auto out = host.CreateOutput(dir / "out.bin");
  ASSERT_NE(out, nullptr);
  ASSERT_FALSE(Failed(image.WriteTo(*out, 17, 3083)));
  ASSERT_FALSE(Failed(out->Commit()));
  Bytes expected = model.Read(17, 3083, 0);
  EXPECT_EQ(dir.Read("out.bin"), std::string(expected.begin(), expected.end()));

  EXPECT_TRUE(image.SourceUnchanged());
  dir.Write("game.bin", "shorter now");
  Bytes got(8, 0);
  EXPECT_TRUE(Failed(image.Read(0, got, 0x0D)));
  EXPECT_FALSE(image.SourceUnchanged());
}

// Through the real platform: stretches of an include file, unswapped (by the kernel's copy) and
// swapped, cut by later patches, land as the model says; an edit of the include is noticed.
TEST(FileImageTest, IncludeStretchesThroughThePlatform) {
  testing::TempDir dir;
  NativePlatform host;
  Bytes data = Counting(3000, 7);
  Bytes include = Counting(1200, 0x90);
  dir.Write("game.bin", std::string(data.begin(), data.end()));
  dir.Write("inc.bin", std::string(include.begin(), include.end()));
  for (unsigned group : {1u, 2u, 4u}) {
    FileImage image;
    image.Load(dir / "game.bin", host.OpenInput(dir / "game.bin"));
    Model model{data};
    image.Patch(101, IncludedStretch("inc.bin", host.OpenInput(dir / "inc.bin"), group));
    model.PatchIncluded(101, include, group);
    image.Patch(1001, IncludedStretch("inc.bin", host.OpenInput(dir / "inc.bin"), group));
    model.PatchIncluded(1001, include, group);
    image.Patch(500, Counting(3, 0xC0));
    model.Patch(500, Counting(3, 0xC0));
    auto out = host.CreateOutput(dir / "out.bin");
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(Failed(image.WriteTo(*out, 0, image.Size())));
    ASSERT_FALSE(Failed(out->Commit()));
    EXPECT_EQ(dir.Read("out.bin"), std::string(model.bytes.begin(), model.bytes.end()))
        << "group " << group;
    Bytes got(600, 0);
    ASSERT_FALSE(Failed(image.Read(451, got, 0x0D)));
    EXPECT_EQ(got, model.Read(451, 600, 0x0D)) << "group " << group;
  }
  FileImage image;
  image.Load(dir / "game.bin", host.OpenInput(dir / "game.bin"));
  image.Patch(10, IncludedStretch("inc.bin", host.OpenInput(dir / "inc.bin"), 1));
  dir.Write("inc.bin", "other bytes");
  Bytes got(8, 0);
  EXPECT_TRUE(Failed(image.Read(10, got, 0x0D)));
  EXPECT_EQ(image.FindChangedFile(), FileImage::ChangedFile::Include);
}

// Replacing the loaded file by a new one (as every output of the system does) leaves the
// image reading the bytes it loaded.
TEST(FileImageTest, AFileReplacedByRenameKeepsTheLoadedBytes) {
  testing::TempDir dir;
  NativePlatform host;
  dir.Write("game.bin", "ABCDEFGH");
  FileImage image;
  image.Load(dir / "game.bin", host.OpenInput(dir / "game.bin"));
  auto out = host.CreateOutput(dir / "game.bin");
  ASSERT_NE(out, nullptr);
  ASSERT_FALSE(Failed(out->Write(Counting(3))));
  ASSERT_FALSE(Failed(out->Commit()));
  Bytes got(8, 0);
  ASSERT_FALSE(Failed(image.Read(0, got, 0x0D)));
  EXPECT_EQ(std::string(got.begin(), got.end()), "ABCDEFGH");
}

}  // namespace
}  // namespace varnoke
