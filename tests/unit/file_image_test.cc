#include "engine/file_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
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
    if (fail_reads || offset + out.size() > data_.size()) return Status::Failed;
    std::copy_n(data_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
    return Status::Ok;
  }
  bool Unchanged() override { return !changed; }

  bool changed = false;
  bool fail_reads = false;
  int reads = 0;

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
};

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
    if (step.Length != 0) {
      Bytes patch = Counting(step.Length, step.First);
      image.Patch(step.Offset, patch);
      model.Patch(step.Offset, patch);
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
