#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/batch/file_image.h"
#include "engine/batch/injector.h"
#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "engine/paths.h"
#include "engine/script/script_buffer.h"
#include "platform/native_platform.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::TempDir;
using testing::TestFrontEnd;

// An output that fails its first write after limit bytes, like a disk that fills up.
class FillingOutput : public OutputFile {
 public:
  FillingOutput(std::unique_ptr<OutputFile> real, uint64_t limit)
      : real_(std::move(real)), room_(limit) {}
  Status Write(std::span<const uint8_t> bytes) override {
    if (bytes.size() > room_) return Status::Failed;
    room_ -= bytes.size();
    return real_->Write(bytes);
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (length > room_) return Status::Failed;
    room_ -= length;
    return real_->CopyFrom(source, offset, length);
  }
  Status Commit() override { return real_->Commit(); }

 private:
  std::unique_ptr<OutputFile> real_;
  uint64_t room_;
};

class FillingPlatform : public NativePlatform {
 public:
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override {
    std::unique_ptr<OutputFile> real = NativePlatform::CreateOutput(path, size, why);
    if (!real) return nullptr;
    // The report goes to a disk with room; the target to the one that fills up.
    const std::string report_name = "Report.txt";  // after either separator (Windows: '\\')
    bool report =
        path.size() > report_name.size() &&
        path.compare(path.size() - report_name.size(), report_name.size(), report_name) == 0 &&
        IsSeparator(path[path.size() - report_name.size() - 1]);
    if (!report && before_target) before_target();
    return std::make_unique<FillingOutput>(std::move(real), report ? UINT64_MAX : room);
  }
  uint64_t room = UINT64_MAX;
  // Runs when the target is created: after the emission, before the image is written.
  std::function<void()> before_target;
};

// Runs with a fresh folder as the engine's working folder, where the report goes.
class InjectorRunTest : public ::testing::Test {
 protected:
  InjectorRunTest() { EXPECT_FALSE(Failed(engine_.ChangeWorkingFolder(dir_.path()))); }

  // Loads the image from a file of the folder (nothing: an empty image).
  void LoadImage(const std::string& name, const std::string& bytes) {
    dir_.Write(name, bytes);
    image_.Load(dir_ / name, platform_.OpenInput(dir_ / name));
  }

  // True when the run failed.
  bool Run(const std::string& script, const std::string& target = "out.bin") {
    engine_.InjectScript().Data.assign(script.begin(), script.end());
    bool failed = Failed(RunInjector(engine_, image_, dir_ / target));
    engine_.EndFailure();  // its message, which the batch's place would follow
    return failed;
  }

  TempDir dir_;
  TestFrontEnd host_;
  FillingPlatform platform_;  // the disk has room for everything unless a test says otherwise
  Engine engine_{host_, platform_};
  FileImage image_;
};

struct RunCase {
  const char* Name;
  std::string Image;  // the loaded file; empty: no LoadFile
  std::string Script;
  std::string Written;
};

class InjectorRunCases : public InjectorRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(InjectorRunCases, WritesThePatchedImage) {
  const RunCase& c = GetParam();
  if (!c.Image.empty()) LoadImage("game.bin", c.Image);
  ASSERT_FALSE(Run(c.Script)) << host_.output;
  EXPECT_EQ(dir_.Read("out.bin"), c.Written);
  EXPECT_EQ(image_.Size(), c.Written.size()) << "the patched image stays loaded";
  EXPECT_EQ(engine_.Tables().Segments.size(), 0u) << "tables reset after the run";
  EXPECT_TRUE(engine_.Tables().Labels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InjectorRunCases,
    ::testing::Values(
        RunCase{"FixedSegmentsInside", "0123456789",
                "StartSeg $2\nString \"ab\"\nEndSeg\nStartSeg $5\nBYTE $41\nEndSeg\n",
                "01ab4A6789"},
        RunCase{"FixedSegmentBeyondEndGrowsWithZeros", "0123", "StartSeg $6\nBYTE $31\nEndSeg\n",
                std::string("0123\0\0"
                            "1",
                            7)},
        RunCase{"LaterSegmentWinsOverlap", "0123456789",
                "StartSeg $1\nString \"xyz\"\nEndSeg\nStartSeg $2\nString \"Q\"\nEndSeg\n",
                "0xQz456789"},
        RunCase{"NoLoadedFile", "", "StartSeg $2\nBYTE $37\nEndSeg\n",
                std::string("\0\0"
                            "7",
                            3)},
        RunCase{"NoSegmentsWritesImageBack", "unchanged", "Define X 1\n", "unchanged"},
        RunCase{"FloatingSegmentAppended", "abcd", "StartSeg Tail\nBYTE Tail\nEndSeg\n",
                "abcd\x04"},
        RunCase{"LabelsResolvedInData", "........",
                "StartSeg $4\nWORD there\nthere:\nWORD there\nEndSeg\n",
                std::string("....\0\x06\0\x06", 8)}),
    [](const ::testing::TestParamInfo<RunCase>& param_info) { return param_info.param.Name; });

TEST_F(InjectorRunTest, TargetMayBeTheLoadedFileAndSecondRunPatchesTheFirst) {
  LoadImage("game.bin", "AAAAAAAA");
  ASSERT_FALSE(Run("StartSeg $0\nString \"B\"\nEndSeg\n", "game.bin")) << host_.output;
  EXPECT_EQ(dir_.Read("game.bin"), "BAAAAAAA");
  ASSERT_FALSE(Run("StartSeg $2\nString \"C\"\nEndSeg\nStartSeg $8\nString \"D\"\n", "game.bin"))
      << host_.output;
  EXPECT_EQ(dir_.Read("game.bin"), "BACAAAAAD");
  ASSERT_FALSE(Run("", "copy.bin"));
  EXPECT_EQ(dir_.Read("copy.bin"), "BACAAAAAD");
}

TEST_F(InjectorRunTest, WriteFailureLeavesTargetIntactAndResets) {
  const uint64_t rooms[] = {0, 3, 9};  // fails before, inside and after the patch
  for (uint64_t room : rooms) {
    LoadImage("game.bin", std::string(10, 'g'));
    dir_.Write("out.bin", "previous contents");
    host_.output.clear();
    platform_.room = room;
    EXPECT_TRUE(Run("StartSeg $4\nString \"pp\"\nEndSeg\n")) << room;
    EXPECT_EQ(host_.output, "Can't write file: " + (dir_ / "out.bin") +
                                "\nThe disk may be full, or the file may be write protected\n");
    EXPECT_EQ(dir_.Read("out.bin"), "previous contents") << room;
    EXPECT_EQ(engine_.Tables().Segments.size(), 0u);
  }
}

TEST_F(InjectorRunTest, UncreatableTargetFails) {
  EXPECT_TRUE(Run("StartSeg $0\nBYTE 1\nEndSeg\n", "no/such/folder/out.bin"));
  EXPECT_EQ(host_.output, "Can't write file: " + (dir_ / "no/such/folder/out.bin") +
                              "\nThe disk may be full, or the file may be write protected\n");
}

// The loaded file is read again when the image is written; a file changed in place since
// LoadFile is named as the cause, not the disk.
TEST_F(InjectorRunTest, LoadedFileChangedOnDiskFailsWithItsOwnMessage) {
  LoadImage("game.bin", "original");
  dir_.Write("game.bin", "edited by another program");
  dir_.Write("out.bin", "previous contents");
  EXPECT_TRUE(Run("StartSeg $2\nString \"pp\"\nEndSeg\n"));
  EXPECT_EQ(host_.output, "Can't read file " + (dir_ / "game.bin") +
                              ": it has changed on disk since it was loaded\n");
  EXPECT_EQ(dir_.Read("out.bin"), "previous contents");
  EXPECT_EQ(engine_.Tables().Segments.size(), 0u);
}

TEST_F(InjectorRunTest, FailureBeforeWritingLeavesImageAndTarget) {
  const char* scripts[] = {
      "Nonsense\n",                                         // counting
      "Define\n",                                           // declaration
      "BYTE 1\n",                                           // sizing
      "StartSeg $0 1\nWORD 1\nEndSeg\n",                    // limits
      "MaxSize 4\nStartSeg $0\nDWORD 1, 2\nEndSeg\n",       // placement
      "StartSeg $0\ninclude \"odd.bin\" Swap16\nEndSeg\n",  // emission
  };
  dir_.Write("odd.bin", "123");
  for (const char* script : scripts) {
    LoadImage("game.bin", "original");
    host_.output.clear();
    EXPECT_TRUE(Run(script)) << script;
    EXPECT_FALSE(dir_.Exists("out.bin")) << script;
    EXPECT_EQ(image_.Size(), 8u) << script;
    EXPECT_NE(host_.output, "") << script;
  }
}

// --- Includes written from their files ---

struct IncludeRunCase {
  const char* Name;
  std::string Script;   // "inc.bin" holds "ABCDEFGH"; the image is 16 dots
  std::string Written;  // the target's bytes
};

class IncludeFromFileTest : public InjectorRunTest,
                            public ::testing::WithParamInterface<IncludeRunCase> {};

// Every include kept as a stretch of its file: the target holds what reading it would give.
TEST_P(IncludeFromFileTest, WritesTheIncludesBytes) {
  const IncludeRunCase& c = GetParam();
  engine_.options().IncludeStretchFrom = 0;
  dir_.Write("inc.bin", "ABCDEFGH");
  LoadImage("game.bin", std::string(16, '.'));
  ASSERT_FALSE(Run(c.Script)) << host_.output;
  EXPECT_EQ(dir_.Read("out.bin"), c.Written);
  // Later reads of the image (Extract) see the same bytes.
  std::vector<uint8_t> image(c.Written.size());
  ASSERT_FALSE(Failed(image_.Read(0, image, 0x0D)));
  EXPECT_EQ(std::string(image.begin(), image.end()), c.Written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeFromFileTest,
    ::testing::Values(
        IncludeRunCase{"Whole", "StartSeg $2\ninclude inc.bin\nEndSeg\n", "..ABCDEFGH......"},
        IncludeRunCase{"Swap16", "StartSeg $2\ninclude inc.bin Swap16\nEndSeg\n",
                       "..BADCFEHG......"},
        IncludeRunCase{"Swap32", "StartSeg $2\ninclude inc.bin Swap32\nEndSeg\n",
                       "..DCBAHGFE......"},
        IncludeRunCase{"BetweenBytes", "StartSeg $1\nBYTE $31\ninclude inc.bin\nBYTE $32\nEndSeg\n",
                       ".1ABCDEFGH2....."},
        IncludeRunCase{"CutMidGroupByALaterSegment",
                       "StartSeg $2\ninclude inc.bin Swap32\nEndSeg\nStartSeg $5\nString 'xy'\n"
                       "EndSeg\n",
                       "..DCBxyGFE......"},
        IncludeRunCase{"TwiceOverlapping",
                       "StartSeg $0\ninclude inc.bin Swap16\nEndSeg\nStartSeg $5\ninclude "
                       "inc.bin\nEndSeg\n",
                       "BADCFABCDEFGH..."},
        IncludeRunCase{"PastTheEndOfTheImage", "StartSeg $C\ninclude inc.bin Swap16\nEndSeg\n",
                       "............BADCFEHG"}),
    [](const ::testing::TestParamInfo<IncludeRunCase>& param_info) {
      return param_info.param.Name;
    });

// An include of the default size for a stretch (1 MiB and more), swapped, on the real disk.
TEST_F(InjectorRunTest, ALargeIncludeIsWrittenFromItsFile) {
  std::string include((uint64_t{1} << 20) + 6, '\0');
  for (size_t i = 0; i < include.size(); ++i) include[i] = static_cast<char>(i * 7 + i / 509);
  dir_.Write("big.bin", include);
  LoadImage("game.bin", std::string(100, '.'));
  ASSERT_FALSE(Run("StartSeg $10\ninclude big.bin Swap16\nEndSeg\n")) << host_.output;
  std::string expected = std::string(16, '.') + include;
  for (size_t i = 16; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
  EXPECT_TRUE(dir_.Read("out.bin") == expected);
}

// The target may be the include itself: it is replaced only once written, so the include's
// bytes are still the ones it held.
TEST_F(InjectorRunTest, TheTargetMayBeTheIncludeItself) {
  engine_.options().IncludeStretchFrom = 0;
  dir_.Write("inc.bin", "ABCDEFGH");
  LoadImage("game.bin", std::string(12, '.'));
  ASSERT_FALSE(Run("StartSeg $2\ninclude inc.bin Swap16\nEndSeg\n", "inc.bin")) << host_.output;
  EXPECT_EQ(dir_.Read("inc.bin"), "..BADCFEHG..");
}

// An include edited on disk after the emission fails the run when the image is written, with the
// include named, and leaves the target as it was; a small include was read at once and is not
// affected.
TEST_F(InjectorRunTest, AnIncludeChangedBeforeTheWriteFailsTheRun) {
  struct Case {
    uint64_t StretchFrom;
    std::string NewBytes;
    bool Fails;
  };
  const Case cases[] = {
      {0, "abcdefgh", true}, {0, "longer now", true}, {1u << 20, "abcdefgh", false}};
  for (const Case& c : cases) {
    engine_.options().IncludeStretchFrom = c.StretchFrom;
    dir_.Write("inc.bin", "ABCDEFGH");
    dir_.Write("out.bin", "previous contents");
    LoadImage("game.bin", std::string(12, '.'));
    host_.output.clear();
    platform_.before_target = [&] { dir_.Write("inc.bin", c.NewBytes); };
    EXPECT_EQ(Run("StartSeg $2\ninclude inc.bin Swap16\nEndSeg\n"), c.Fails) << c.NewBytes;
    if (c.Fails) {
      EXPECT_EQ(host_.output, "Include file \"inc.bin\" changed while the injector ran\n");
      EXPECT_EQ(dir_.Read("out.bin"), "previous contents");
    } else {
      EXPECT_EQ(dir_.Read("out.bin"), "..BADCFEHG..");
    }
    EXPECT_EQ(engine_.Tables().Segments.size(), 0u);
  }
  platform_.before_target = nullptr;
}

// --- The inject commands, run from batch scripts ---

class InjectCommandTest : public ::testing::Test {
 protected:
  int RunBatch(const std::string& text) {
    dir_.Write("batch.txt", text);
    return engine_.RunBatchFile(dir_ / "batch.txt");
  }
  std::string Script() const {
    return std::string(engine_.InjectScript().Data.begin(), engine_.InjectScript().Data.end());
  }

  TempDir dir_;
  TestFrontEnd host_;
  NativePlatform platform_;
  Engine engine_{host_, platform_};
};

TEST_F(InjectCommandTest, LoadAndAddConcatenate) {
  dir_.Write("a.txt", "StartSeg $0\nBYTE 1\n");
  dir_.Write("b.txt", "BYTE 2\nEndSeg\n");
  dir_.Write("empty.txt", "");
  ASSERT_EQ(RunBatch("LoadInject a.txt\nAddInject empty.txt\nAddInject b.txt\n"), 0)
      << host_.output;
  EXPECT_EQ(Script(), "StartSeg $0\nBYTE 1\nBYTE 2\nEndSeg\n");
  ASSERT_EQ(RunBatch("RunInject out.bin\n"), 0) << "the script survives its batch";
  EXPECT_EQ(dir_.Read("out.bin"), "\x01\x02");
}

TEST_F(InjectCommandTest, AddInjectWithoutLoadInject) {
  dir_.Write("b.txt", "StartSeg $1\nBYTE 7\nEndSeg\n");
  ASSERT_EQ(RunBatch("AddInject b.txt\nRunInject out.bin\n"), 0) << host_.output;
  EXPECT_EQ(dir_.Read("out.bin"), std::string("\0\x07", 2));
}

TEST_F(InjectCommandTest, MissingInjectFilesStopTheBatch) {
  dir_.Write("a.txt", "StartSeg $0\n");
  struct Case {
    std::string Batch;
    std::string Missing;
  };
  const Case cases[] = {
      {"LoadInject missing.txt\nPrint after\n", "missing.txt"},
      {"LoadInject a.txt\nAddInject gone.txt\nPrint after\n", "gone.txt"},
  };
  for (const Case& c : cases) {
    host_.output.clear();
    EXPECT_EQ(RunBatch(c.Batch), 1) << c.Batch;
    EXPECT_EQ(host_.output, "Can't find Injector file \"" + (dir_ / c.Missing) + "\"\n");
    EXPECT_EQ(Script(), "") << "nothing of the inject script is left";
  }
}

TEST_F(InjectCommandTest, FailedRunNamesScriptFilesAndTarget) {
  dir_.Write("a.txt", "StartSeg $0\n");
  dir_.Write("b.txt", "BYTE 1\nWORD\n");
  EXPECT_EQ(RunBatch("LoadInject a.txt\nAddInject b.txt\nRunInject out.bin\nPrint after\n"), 1);
  EXPECT_EQ(host_.output, "\"WORD\" instruction has no operand\nError running injector\n" +
                              (dir_ / "a.txt") + " + " + (dir_ / "b.txt") + "\n" +
                              (dir_ / "out.bin") + "\n");
  EXPECT_FALSE(dir_.Exists("out.bin"));
}

TEST_F(InjectCommandTest, FailedRunWithoutScriptWritesEmptyLine) {
  engine_.InjectScript().Data.assign({'B', 'a', 'd'});
  EXPECT_EQ(RunBatch("RunInject out.bin\n"), 1);
  EXPECT_EQ(host_.output,
            "Invalid instruction \"Bad\"\nError running injector\n\n" + (dir_ / "out.bin") + "\n");
}

TEST_F(InjectCommandTest, NestedBatchLoadsScriptForCaller) {
  dir_.Write("sub/inner.txt", "LoadInject code.txt\n");
  dir_.Write("sub/code.txt", "StartSeg $0\nString \"nested\"\nEndSeg\n");
  ASSERT_EQ(RunBatch("RunBatch sub\\inner.txt\nRunInject out.bin\n"), 0) << host_.output;
  EXPECT_EQ(dir_.Read("out.bin"), "nested");
}

// An Extract after the run reads an include kept in its file; when the include has changed on
// disk since, the Extract fails and names it, as it names a changed loaded file.
TEST_F(InjectCommandTest, ExtractNamesAnIncludeThatChangedAfterTheRun) {
  engine_.options().IncludeStretchFrom = 0;
  dir_.Write("game.bin", "........");
  dir_.Write("inc.bin", "ABCD");
  dir_.Write("code.txt", "StartSeg $2\ninclude inc.bin Swap16\nEndSeg\n");
  const std::string run = "LoadFile game.bin\nLoadInject code.txt\nRunInject out.bin\n";
  ASSERT_EQ(RunBatch(run + "Extract 1 4 a.bin\nExtract 1 4 b.bin Swap16\n"), 0) << host_.output;
  EXPECT_EQ(dir_.Read("a.bin"), ".BAD");
  EXPECT_EQ(dir_.Read("b.bin"), "B.DA");
  for (const char* extract : {"Extract 1 4 c.bin\n", "Extract 1 4 c.bin Swap16\n"}) {
    dir_.Write("inc.bin", "ABCD");
    host_.output.clear();
    EXPECT_EQ(RunBatch(run + "Extern printf abcde > inc.bin\n" + extract + "Print no\n"), 1);
    EXPECT_EQ(host_.output,
              "Can't read file inc.bin: it has changed on disk since it was loaded\n");
    EXPECT_FALSE(dir_.Exists("c.bin"));
  }
}

TEST_F(InjectCommandTest, IncludeNamesAreRelativeToTheBatchFolder) {
  dir_.Write("gfx/font.bin", "FONT");
  dir_.Write("code.txt", "StartSeg $0\ninclude gfx\\font.bin\nEndSeg\n");
  ASSERT_EQ(RunBatch("LoadInject code.txt\nRunInject out.bin\n"), 0) << host_.output;
  EXPECT_EQ(dir_.Read("out.bin"), "FONT");
}

}  // namespace
}  // namespace varnoke
