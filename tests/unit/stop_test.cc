// The user's stop request and the progress of long file work: a stop seen between commands,
// inside and between the injector's passes or between the blocks of a copy ends every running
// batch with one message and leaves every target (and the placement report) as it was. A stop
// that comes once an output's commit has begun lets it finish and stops the batch after the
// command, saying so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/inject/injector_passes.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "platform/native_platform.h"
#include "support/hooked_platform.h"
#include "support/memory_platform.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

namespace fs = std::filesystem;
using testing::HookedPlatform;
using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::TestFrontEnd;

const std::string kStopped = msg::kBatchStopped;

// Bytes that do not repeat with any short period.
std::string Counting(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

class StopTest : public ::testing::Test {
 protected:
  StopTest() {
    // Small blocks and no wait between reports, so that a short file is long work.
    engine_.options().StopCheckBlock = 16;
    engine_.options().ProgressInterval = {};
  }
  int Run(const std::string& script) {
    dir_.Write("batch.txt", script);
    return engine_.RunBatchFile(dir_ / "batch.txt");
  }

  MemoryPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work/mod"};
  TestFrontEnd front_;
  Engine engine_{front_, platform_};
};

TEST_F(StopTest, AStopBetweenCommandsEndsTheBatch) {
  front_.stop_at_check = 2;  // the look before the second command
  EXPECT_EQ(Run("Print one\nPrint two\nPrint three\n"), 1);
  EXPECT_EQ(front_.output, "one\n" + kStopped);
}

TEST_F(StopTest, EveryBatchOfANestStopsWithOneMessage) {
  dir_.Write("inner.txt", "Print inner\nPrint more\n");
  front_.stop_at_check = 3;  // outer RunBatch, inner Print, then the stop
  EXPECT_EQ(Run("RunBatch inner.txt\nPrint after\n"), 1);
  EXPECT_EQ(front_.output, "inner\n" + kStopped);
  EXPECT_EQ(engine_.NestingDepth(), 0);
}

TEST_F(StopTest, TheNextRunStartsAfresh) {
  front_.stop_at_check = 1;
  EXPECT_EQ(Run("Print one\n"), 1);
  front_.stop = false;
  front_.stop_at_check = 0;
  front_.output.clear();
  EXPECT_EQ(Run("Print one\n"), 0);
  EXPECT_EQ(front_.output, "one\n");
}

struct StoppedWorkCase {
  const char* Name;
  std::string Script;              // the last command is the long one; out.bin holds "old" before
  size_t StopAt;                   // the progress report on which the user asks to stop
  bool IncludesFromFiles = false;  // every include stays in its file until the image write
};

class StoppedWorkTest : public StopTest, public ::testing::WithParamInterface<StoppedWorkCase> {};

TEST_P(StoppedWorkTest, LeavesTheTargetAsItWas) {
  const StoppedWorkCase& c = GetParam();
  dir_.Write("game.bin", Counting(200));
  dir_.Write("patch.bin", Counting(120));
  dir_.Write("bytes.txt", "StartSeg $10\nBYTE 1, 2, 3\nEndSeg\n");
  dir_.Write("include.txt", "StartSeg $10\ninclude patch.bin\nEndSeg\n");
  dir_.Write("swapped.txt", "StartSeg $10\ninclude patch.bin Swap32\nEndSeg\n");
  dir_.Write("out.bin", "old");
  if (c.IncludesFromFiles) engine_.options().IncludeStretchFrom = 0;
  front_.stop_at_progress = c.StopAt;
  EXPECT_EQ(Run(c.Script), 1) << c.Name;
  EXPECT_EQ(front_.output, kStopped) << c.Name << ": the stop alone is reported";
  EXPECT_EQ(dir_.Read("out.bin"), "old") << c.Name;
  EXPECT_EQ(platform_.open_outputs, 0) << c.Name << ": the new file is gone";
  ASSERT_GE(front_.progress.size(), c.StopAt) << c.Name;
  EXPECT_LT(front_.progress.back().first, front_.progress.back().second) << c.Name;
}

const StoppedWorkCase kStoppedWork[] = {
    {"Copy", "Copy game.bin out.bin\n", 3},
    {"Copy Swap16", "Copy game.bin out.bin Swap16\n", 1},
    {"Extract", "LoadFile game.bin\nExtract 8 150 out.bin\n", 2},
    {"Extract past the end", "LoadFile game.bin\nExtract 190 100 out.bin\n", 1},
    {"Extract Swap32", "LoadFile game.bin\nExtract 0 200 out.bin Swap32\n", 4},
    {"RunInject image write", "LoadFile game.bin\nLoadInject bytes.txt\nRunInject out.bin\n", 2},
    {"RunInject include read", "LoadFile game.bin\nLoadInject include.txt\nRunInject out.bin\n", 1},
    {"RunInject include from its file",
     "LoadFile game.bin\nLoadInject include.txt\nRunInject out.bin\n", 3, true},
    {"RunInject Swap32 include from its file",
     "LoadFile game.bin\nLoadInject swapped.txt\nRunInject out.bin\n", 4, true},
};

INSTANTIATE_TEST_SUITE_P(Commands, StoppedWorkTest, ::testing::ValuesIn(kStoppedWork),
                         testing::NameField());

TEST_F(StopTest, ProgressCountsUpToTheTotal) {
  dir_.Write("game.bin", Counting(100));
  ASSERT_EQ(Run("Copy game.bin out.bin\n"), 0) << front_.output;
  ASSERT_FALSE(front_.progress.empty());
  uint64_t before = 0;
  for (const auto& [done, total] : front_.progress) {
    EXPECT_EQ(total, 100u);
    EXPECT_GT(done, before);
    before = done;
  }
  EXPECT_EQ(front_.progress.back().first, 100u) << "the end is reported";
  EXPECT_EQ(dir_.Read("out.bin"), Counting(100));
}

TEST_F(StopTest, ShortWorkReportsNothing) {
  engine_.options().ProgressInterval = std::chrono::hours(1);
  dir_.Write("game.bin", Counting(100));
  ASSERT_EQ(Run("Copy game.bin out.bin\n"), 0) << front_.output;
  EXPECT_TRUE(front_.progress.empty());
}

TEST_F(StopTest, AStopBetweenTheInjectorsPassesWritesNothing) {
  dir_.Write("game.bin", Counting(64));
  dir_.Write("bytes.txt", "StartSeg $10\nBYTE 1\nEndSeg\n");
  dir_.Write("out.bin", "old");
  dir_.Write("Report.txt", "old report");
  // Three commands, then the look before the declaration pass.
  front_.stop_at_check = 4;
  EXPECT_EQ(Run("LoadFile game.bin\nLoadInject bytes.txt\nRunInject out.bin\n"), 1);
  EXPECT_EQ(front_.output, kStopped);
  EXPECT_EQ(dir_.Read("out.bin"), "old");
  EXPECT_EQ(dir_.Read("Report.txt"), "old report");
}

// A stop asked for while the injector goes through many statements, each of which draws a
// warning in one pass (or while the segments are placed): seen within
// EngineOptions::StopCheckStatements statements, and then nothing more is written: no more
// warnings, no report, no map, no target.
struct PassStopCase {
  const char* Name;
  std::string Inject;       // inject.txt
  size_t StopAtDiagnostic;  // the diagnostic on which the user asks to stop
  bool ReportedBefore;      // the report and the map are written before the stop
};

// count lines of statement in one fixed segment.
std::string Repeated(const std::string& statement, int count) {
  std::string script = "StartSeg $10\n";
  for (int i = 0; i < count; ++i) script += statement;
  return script + "EndSeg\n";
}

class PassStopTest : public StopTest, public ::testing::WithParamInterface<PassStopCase> {};

TEST_P(PassStopTest, IsSeenWithinAFewStatements) {
  const PassStopCase& c = GetParam();
  engine_.options().StopCheckStatements = 16;
  engine_.options().Map = true;
  dir_.Write("game.bin", Counting(200));
  dir_.Write("patch.bin", "ab");
  dir_.Write("inject.txt", c.Inject);
  dir_.Write("out.bin", "old");
  dir_.Write("Report.txt", "old report");
  dir_.Write("Report.svg", "old map");
  front_.stop_at_diagnostic = c.StopAtDiagnostic;
  EXPECT_EQ(Run("LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n"), 1);
  EXPECT_EQ(front_.output, kStopped) << "the stop alone is reported";
  EXPECT_LE(front_.diagnostics_written, c.StopAtDiagnostic + engine_.options().StopCheckStatements)
      << front_.diagnostics.substr(0, 2000);
  EXPECT_EQ(dir_.Read("out.bin"), "old");
  EXPECT_EQ(dir_.Read("Report.txt") != "old report", c.ReportedBefore);
  EXPECT_EQ(dir_.Read("Report.svg") != "old map", c.ReportedBefore);
  EXPECT_EQ(platform_.open_outputs, 0);
}

const PassStopCase kPassStops[] = {
    // Operands passed over are warned about as the statements are counted.
    {"counting", Repeated("BYTE 1 2\n", 300), 5, false},
    {"declaration", Repeated("here: BYTE 1\n", 300), 5, false},
    // The include's name differs from the file's in its capitals: said as it is measured.
    {"sizing", Repeated("include Patch.bin\n", 300), 5, false},
    // A number written 0x is warned about as it is evaluated, when the bytes are made.
    {"emission", Repeated("BYTE 0x1\n", 300), 5, true},
    // Two fixed segments over each other are warned about before the report is written.
    {"placement", "StartSeg $10\nBYTE 1\nEndSeg\nStartSeg $10\nBYTE 2\nEndSeg\n", 1, false},
};

INSTANTIATE_TEST_SUITE_P(Passes, PassStopTest, ::testing::ValuesIn(kPassStops),
                         testing::NameField());

// Each pass called on its own, reading the script or the counting pass's statements: a stop
// asked for before it starts ends it after a few statements, with the stop message.
TEST(PassStopTest, EveryPassLooksAtTheStopRequest) {
  std::string text = "StartSeg $10\n";
  for (int i = 0; i < 100; ++i) text += "BYTE 1\n";
  text += "EndSeg\n";
  const char* passes[] = {"counting", "declaration", "sizing", "emission"};
  for (bool cached : {false, true}) {
    for (int stop_in = 0; stop_in < 4; ++stop_in) {
      if (cached && stop_in == 0) continue;  // the counting pass makes the cache
      SCOPED_TRACE(std::string(passes[stop_in]) + (cached ? ", cached" : ", from the script"));
      MemoryPlatform platform("/work");
      TestFrontEnd front;
      Engine engine(front, platform);
      engine.options().StopCheckStatements = 16;
      ScriptBuffer& script = engine.InjectScript();
      script.Data.assign(text.begin(), text.end());
      StatementCache storage;
      StatementCache* cache = cached ? &storage : nullptr;
      TableCounts counts;
      IncludeLog includes;
      auto pass = [&](int index) {
        if (index == stop_in) front.stop = true;
        switch (index) {
          case 0:
            return CountingPass(engine, script, counts, cache);
          case 1:
            AllocateTables(engine.Tables(), counts);
            return DeclarationPass(engine, script, cache);
          case 2:
            return SizingPass(engine, script, includes, cache);
          default:
            return EmissionPass(engine, script, includes, cache);
        }
      };
      for (int index = 0; index < stop_in; ++index) ASSERT_FALSE(Failed(pass(index)));
      size_t looks_before = front.stop_checks;
      EXPECT_TRUE(Failed(pass(stop_in)));
      EXPECT_EQ(front.output, kStopped);
      EXPECT_EQ(front.stop_checks - looks_before, 1u) << "the first look sees the stop";
    }
  }
}

// A stop in the middle of a 1 GiB copy and of the write of a 1 GiB image, on the real disk: the
// old target stays byte for byte and no new file is left beside it.
class DiskStopTest : public ::testing::Test {
 protected:
  DiskStopTest() {
    dir_.Write("game.bin", "");
    fs::resize_file(dir_ / "game.bin", uint64_t{1} << 30);  // sparse: no disk space used
    dir_.Write("out.bin", "the old target\n");
    front_.stop_at_progress = 2;  // after the second block of the default size
    engine_.options().ProgressInterval = {};
  }
  int Run(const std::string& script) {
    dir_.Write("batch.txt", script);
    return engine_.RunBatchFile(dir_ / "batch.txt");
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectOldTarget() {
    EXPECT_EQ(front_.output, kStopped);
    EXPECT_EQ(dir_.Read("out.bin"), "the old target\n");
    ASSERT_EQ(front_.progress.size(), 2u);
    EXPECT_EQ(front_.progress.back().first, 2 * kStopCheckBlock);
  }

  testing::TempDir dir_;
  TestFrontEnd front_;
  NativePlatform platform_;
  Engine engine_{front_, platform_};
};

TEST_F(DiskStopTest, CopyOfAGibibyte) {
  EXPECT_EQ(Run("Copy game.bin out.bin\n"), 1);
  ExpectOldTarget();
  EXPECT_EQ(Names(), (std::vector<std::string>{"batch.txt", "game.bin", "out.bin"}));
}

TEST_F(DiskStopTest, RunInjectIntoAGibibyteImage) {
  dir_.Write("inject.txt", "StartSeg $10000000\nString 'patched'\nEndSeg\n");  // at 256 MiB
  EXPECT_EQ(Run("LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n"), 1);
  ExpectOldTarget();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Report.txt", "batch.txt", "game.bin", "inject.txt",
                                               "out.bin"}));
}

// Where a case of the commit point runs: files in memory, or on the real disk.
class Place {
 public:
  virtual ~Place() = default;
  virtual Platform& platform() = 0;
  // The full path of a name in the case's folder.
  virtual std::string Path(const std::string& name) const = 0;
  virtual void Write(const std::string& name, const std::string& bytes) = 0;
  // The bytes of a file, or nothing when there is none.
  virtual std::optional<std::string> Read(const std::string& name) const = 0;
  // True while the new file of an output that is gone is still there.
  virtual bool NewFilesLeft() const = 0;
};

class MemoryPlace : public Place {
 public:
  Platform& platform() override { return platform_; }
  std::string Path(const std::string& name) const override { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) override {
    dir_.Write(name, bytes);
  }
  std::optional<std::string> Read(const std::string& name) const override {
    return platform_.File(dir_ / name);
  }
  bool NewFilesLeft() const override { return platform_.open_outputs != 0; }

 private:
  MemoryPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work/mod"};
};

class DiskPlace : public Place {
 public:
  Platform& platform() override { return platform_; }
  std::string Path(const std::string& name) const override { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) override {
    dir_.Write(name, bytes);
  }
  std::optional<std::string> Read(const std::string& name) const override {
    if (!dir_.Exists(name)) return std::nullopt;
    return dir_.Read(name);
  }
  bool NewFilesLeft() const override {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().find(".varnoke") != std::string::npos) return true;
    }
    return false;
  }

 private:
  testing::TempDir dir_;
  NativePlatform platform_;
};

// A command that writes one output, and the moment a stop comes: once the output has been
// written in full (before its commit), or when its commit begins (the new file is flushed and
// put in place). Before the commit point the target stays as it was; from it on the command
// finishes, and the stop ends the batch before the next command, with a note that the target
// was written.
struct CommitPointCase {
  std::string Name;
  std::string Setup;   // run first, without a stop
  std::string Script;  // the command (and what it needs); "Print after" follows it
  std::string Target;  // its output: holds "old" before, unless it is new.bin
};

void PrintTo(const CommitPointCase& c, std::ostream* os) {
  *os << c.Name;
}

enum class StopMoment { None, WrittenInFull, AtCommit };

struct CommitPointRun {
  int Status = 0;
  std::string Output;
  std::string Diagnostics;
  std::string TargetPath;  // the target's full path
  std::optional<std::string> Target;
  bool NewFilesLeft = false;
};

CommitPointRun RunCommitPointCase(const CommitPointCase& c, bool disk, StopMoment moment,
                                  uint64_t full_size) {
  std::unique_ptr<Place> place;
  if (disk) {
    place = std::make_unique<DiskPlace>();
  } else {
    place = std::make_unique<MemoryPlace>();
  }
  place->Write("game.bin", Counting(200));
  std::string modified = Counting(230);
  modified[17] = 'x';
  modified[150] = 'y';
  place->Write("mod.bin", modified);
  place->Write("patch.bin", Counting(120));
  place->Write("bytes.txt", "StartSeg $10\nBYTE 1, 2, 3\nEndSeg\n");
  place->Write("include.txt", "StartSeg $10\ninclude patch.bin\nEndSeg\n");
  if (c.Target != "new.bin") place->Write(c.Target, "old");
  TestFrontEnd front;
  HookedPlatform platform(place->platform());
  Engine engine(front, platform);
  engine.options().StopCheckBlock = 16;
  engine.options().ProgressInterval = {};
  engine.options().IncludeStretchFrom =
      0;  // the include is copied from its file as the image is written
  CommitPointRun run;
  if (!c.Setup.empty()) {
    place->Write("setup.txt", c.Setup);
    EXPECT_EQ(engine.RunBatchFile(place->Path("setup.txt")), 0) << front.output;
    front.output.clear();
  }
  std::string target = place->Path(c.Target);
  platform.on_write = [&](const std::string& path, uint64_t written) {
    if (moment == StopMoment::WrittenInFull && path == target && written == full_size) {
      front.stop = true;
    }
  };
  platform.on_commit = [&](const std::string& path) {
    if (moment == StopMoment::AtCommit && path == target) front.stop = true;
  };
  place->Write("batch.txt", c.Script + "Print after\n");
  run.Status = engine.RunBatchFile(place->Path("batch.txt"));
  run.Output = front.output;
  run.Diagnostics = front.diagnostics;
  run.TargetPath = target;
  run.Target = place->Read(c.Target);
  run.NewFilesLeft = place->NewFilesLeft();
  return run;
}

using CommitPointParam = std::tuple<CommitPointCase, bool, StopMoment>;  // case, disk, moment

class CommitPointTest : public ::testing::TestWithParam<CommitPointParam> {};

TEST_P(CommitPointTest, AStopBeforeItLeavesTheTargetAndOneAfterItSaysTheTargetWasWritten) {
  const auto& [c, disk, moment] = GetParam();
  CommitPointRun done = RunCommitPointCase(c, disk, StopMoment::None, 0);
  ASSERT_EQ(done.Status, 0) << done.Output;
  ASSERT_TRUE(done.Target.has_value());
  const std::string after = "after\n";
  ASSERT_GE(done.Output.size(), after.size());
  ASSERT_EQ(done.Output.substr(done.Output.size() - after.size()), after);
  std::string command_output = done.Output.substr(0, done.Output.size() - after.size());

  CommitPointRun stopped = RunCommitPointCase(c, disk, moment, done.Target->size());
  std::string note = Format(msg::kDiagnosticWrittenBeforeStop, stopped.TargetPath.c_str());
  EXPECT_EQ(stopped.Status, 1);
  EXPECT_FALSE(stopped.NewFilesLeft);
  if (moment == StopMoment::WrittenInFull) {
    EXPECT_EQ(stopped.Output, kStopped);
    if (c.Target == "new.bin") {
      EXPECT_FALSE(stopped.Target.has_value()) << "the new file was put in place";
    } else {
      EXPECT_EQ(stopped.Target, std::optional<std::string>("old"));
    }
    EXPECT_EQ(stopped.Diagnostics.find("was written in full"), std::string::npos)
        << stopped.Diagnostics;
  } else {
    EXPECT_EQ(stopped.Output, command_output + kStopped) << "the command finishes";
    EXPECT_TRUE(stopped.Target == done.Target) << "the target holds the whole new file";
    EXPECT_NE(stopped.Diagnostics.find(note), std::string::npos) << stopped.Diagnostics;
  }
}

const CommitPointCase kCommitPointCases[] = {
    {"Copy", "", "Copy game.bin out.bin\n", "out.bin"},
    {"Copy Swap16", "", "Copy game.bin out.bin Swap16\n", "out.bin"},
    {"Copy to a new file", "", "Copy game.bin new.bin\n", "new.bin"},
    {"Extract", "", "LoadFile game.bin\nExtract 8 150 out.bin\n", "out.bin"},
    {"Extract Swap32", "", "LoadFile game.bin\nExtract 0 200 out.bin Swap32\n", "out.bin"},
    {"RunInject", "", "LoadFile game.bin\nLoadInject bytes.txt\nRunInject out.bin\n", "out.bin"},
    {"RunInject include from its file", "",
     "LoadFile game.bin\nLoadInject include.txt\nRunInject out.bin\n", "out.bin"},
    {"MakePatch IPS", "", "MakePatch game.bin mod.bin out.ips\n", "out.ips"},
    {"MakePatch BPS", "", "MakePatch game.bin mod.bin out.bps\n", "out.bps"},
    {"ApplyPatch IPS", "MakePatch game.bin mod.bin p.ips\n", "ApplyPatch p.ips game.bin out.bin\n",
     "out.bin"},
    {"ApplyPatch BPS", "MakePatch game.bin mod.bin p.bps\n", "ApplyPatch p.bps game.bin out.bin\n",
     "out.bin"},
};

std::string CommitPointName(const ::testing::TestParamInfo<CommitPointParam>& row) {
  return testing::TestName(std::get<0>(row.param).Name) +
         (std::get<1>(row.param) ? "_OnDisk" : "_InMemory") +
         (std::get<2>(row.param) == StopMoment::AtCommit ? "_StopAtCommit" : "_StopWrittenInFull");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommitPointTest,
    ::testing::Combine(::testing::ValuesIn(kCommitPointCases), ::testing::Bool(),
                       ::testing::Values(StopMoment::WrittenInFull, StopMoment::AtCommit)),
    CommitPointName);

}  // namespace
}  // namespace varnoke
