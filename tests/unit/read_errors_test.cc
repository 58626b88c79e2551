// Reads that fail (a bad sector, a lost network share) in every command that reads a file: the
// message says which file and what the system said, the batch stops, and the target stays as
// it was. On the in-memory platform, whose reads fail at a chosen byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::TestFrontEnd;

constexpr char kEio[] = "Input/output error";

// Bytes that do not repeat with any short period.
std::string Counting(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The lines RunInject writes after the failure that stopped it (the names it resolved).
std::string InjectorFailed(const char* script = "inject.txt") {
  return Format("%s/work/mod/%s\n/work/mod/out.bin\n", msg::kErrorRunningInjector, script);
}

struct ReadErrorCase {
  const char* Name;
  std::string Script;  // run after the patches are made; every output goes to out.bin
  std::string File;    // the file whose read fails
  uint64_t Offset;     // at this byte
  int Skip;            // after this many reads of it went through
  std::string Output;  // what the batch writes
  std::string Reason = kEio;
  uint64_t IncludeStretchFrom = kIncludeStretchFrom;
};

std::string CantRead(const std::string& name, const std::string& reason = kEio) {
  return Format(msg::kCantReadFile, name.c_str(), reason.c_str());
}

const std::string kInject = "LoadInject inject.txt\nRunInject out.bin\n";

std::vector<ReadErrorCase> ReadErrorCases() {
  const std::string game = CantRead("game.bin");
  return {
      {"Copy", "Copy in.bin out.bin\n", "in.bin", 5000, 0, CantRead("in.bin")},
      {"Copy Swap16", "Copy in.bin out.bin Swap16\n", "in.bin", 5000, 0, CantRead("in.bin")},
      {"Copy with the system's own words", "Copy in.bin out.bin\n", "in.bin", 0, 0,
       CantRead("in.bin", "Stale file handle"), "Stale file handle"},
      {"Extract", "LoadFile game.bin\nExtract 0 $3000 out.bin\n", "game.bin", 100, 0, game},
      {"Extract Swap32", "LoadFile game.bin\nExtract 8 $3000 out.bin Swap32\n", "game.bin", 9000, 0,
       game},
      {"LoadFile then RunInject, the loaded file", "LoadFile game.bin\n" + kInject, "game.bin",
       0x3000, 0, game + InjectorFailed()},
      {"RunInject, an include read at once", "LoadFile game.bin\n" + kInject, "inc.bin", 100, 0,
       CantRead("inc.bin") + InjectorFailed()},
      {"RunInject, a large include copied from its file", "LoadFile game.bin\n" + kInject,
       "inc.bin", 100, 0, CantRead("inc.bin") + InjectorFailed(), kEio, 1024},
      {"RunInject, a large include swapped",
       "LoadFile game.bin\nLoadInject swapped.txt\nRunInject out.bin\n", "inc.bin", 100, 0,
       CantRead("inc.bin") + InjectorFailed("swapped.txt"), kEio, 1024},
      {"Extract of an injected image, its include",
       "LoadFile game.bin\nLoadInject inject.txt\nRunInject img.bin\nExtract $1000 $100 out.bin\n",
       "inc.bin", 10, 1, CantRead("inc.bin"), kEio, 1024},
      {"MakePatch IPS, the original", "MakePatch game.bin mod.bin out.bin.ips\n", "game.bin", 9000,
       0, game},
      {"MakePatch IPS, the modified file", "MakePatch game.bin mod.bin out.bin.ips\n", "mod.bin",
       9000, 0, CantRead("mod.bin")},
      {"MakePatch BPS, the original", "MakePatch game.bin mod.bin out.bin.bps\n", "game.bin", 15000,
       0, game},
      {"MakePatch BPS, the modified file", "MakePatch game.bin mod.bin out.bin.bps\n", "mod.bin",
       15000, 0, CantRead("mod.bin")},
      {"ApplyPatch, the first bytes of the patch", "ApplyPatch p.ips game.bin out.bin\n", "p.ips",
       0, 0, CantRead("p.ips")},
      {"ApplyPatch IPS, the patch", "ApplyPatch p.ips game.bin out.bin\n", "p.ips", 8, 0,
       CantRead("p.ips")},
      {"ApplyPatch IPS, the patch read again to apply it", "ApplyPatch p.ips game.bin out.bin\n",
       "p.ips", 8, 1, CantRead("p.ips")},
      {"ApplyPatch IPS, the original below the records", "ApplyPatch p.ips game.bin out.bin\n",
       "game.bin", 100, 0, game},
      {"ApplyPatch IPS, the original past the records", "ApplyPatch p.ips game.bin out.bin\n",
       "game.bin", 15000, 0, game},
      {"ApplyPatch BPS, the patch", "ApplyPatch p.bps game.bin out.bin\n", "p.bps", 8, 0,
       CantRead("p.bps")},
      {"ApplyPatch BPS, the original's checksum", "ApplyPatch p.bps game.bin out.bin\n", "game.bin",
       100, 0, game},
      {"ApplyPatch BPS, the original's byte the patch replaces, read for its checksum alone",
       "ApplyPatch p.bps game.bin out.bin\n", "game.bin", 200, 0, game},
  };
}

class ReadErrorTest : public ::testing::TestWithParam<ReadErrorCase> {
 protected:
  ReadErrorTest() {
    dir_.Write("game.bin", Counting(16384, 1));
    std::string mod = Counting(16384, 1);
    for (size_t at : {size_t{200}, size_t{9000}, size_t{9001}, size_t{15000}}) mod[at] ^= 0x5A;
    dir_.Write("mod.bin", mod);
    dir_.Write("in.bin", Counting(10000, 2));
    dir_.Write("inc.bin", Counting(2048, 3));
    dir_.Write("inject.txt", "Dispose $1000 $1FFF\nStartSeg Data\ninclude inc.bin\nEndSeg\n");
    dir_.Write("swapped.txt",
               "Dispose $1000 $1FFF\nStartSeg Data\ninclude inc.bin Swap16\nEndSeg\n");
    dir_.Write("out.bin", "old");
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

TEST_P(ReadErrorTest, SaysWhichFileAndWhatTheSystemSaid) {
  const ReadErrorCase& c = GetParam();
  ASSERT_EQ(Run("MakePatch game.bin mod.bin p.ips\nMakePatch game.bin mod.bin p.bps\n"), 0)
      << front_.output;
  engine_.options().IncludeStretchFrom = c.IncludeStretchFrom;
  platform_.AddReadFault(dir_ / c.File, c.Offset, c.Reason, c.Skip);
  platform_.reads.clear();
  EXPECT_EQ(Run(c.Script + "Print after\n"), 1);
  EXPECT_EQ(front_.output, c.Output);
  EXPECT_EQ(dir_.Read("out.bin"), "old");
  EXPECT_EQ(platform_.open_outputs, 0);
  // The fault was met, by a read of the file that took in its byte.
  std::string faulted = platform_.Normal(dir_ / c.File);
  int failed = 0;
  for (const MemoryPlatform::Read& read : platform_.reads) {
    if (read.Failed && read.Path == faulted && read.Offset <= c.Offset &&
        c.Offset - read.Offset < read.Length) {
      ++failed;
    }
  }
  EXPECT_EQ(failed, 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadErrorTest, ::testing::ValuesIn(ReadErrorCases()),
                         testing::NameField());

// Scripts are read whole; one that can't be read keeps the message of a script that can't be
// used, and the system's words go with the place it was named.
struct ScriptReadCase {
  const char* Name;
  std::string Script;  // batch.txt
  std::string File;    // the script whose read fails
  int Status;
  std::string Output;
};

std::vector<ScriptReadCase> ScriptReadCases() {
  return {
      {"the batch file run", "Print no\n", "batch.txt", 1,
       Format(msg::kCantFindBatchFile, "/work/mod/batch.txt")},
      // As for a nested batch file that is missing, the caller goes on.
      {"a nested batch file", "RunBatch sub.txt\nPrint on\n", "sub.txt", 0,
       Format(msg::kCantFindBatchFile, "sub.txt") + "on\n"},
      {"LoadInject", "LoadInject inject.txt\nPrint no\n", "inject.txt", 1,
       Format(msg::kCantFindInjectorFile, "/work/mod/inject.txt")},
      {"AddInject", "LoadInject first.txt\nAddInject inject.txt\nPrint no\n", "inject.txt", 1,
       Format(msg::kCantFindInjectorFile, "/work/mod/inject.txt")},
  };
}

class ScriptReadErrorTest : public ::testing::TestWithParam<ScriptReadCase> {};

TEST_P(ScriptReadErrorTest, TellsTheSystemsWordsWhereTheScriptWasNamed) {
  const ScriptReadCase& c = GetParam();
  MemoryPlatform platform{"/work"};
  MemoryDir dir{platform, "/work/mod"};
  TestFrontEnd front;
  Engine engine{front, platform};
  dir.Write("batch.txt", c.Script);
  dir.Write("sub.txt", "Print sub\n");
  dir.Write("first.txt", "Define A 1\n");
  dir.Write("inject.txt", "Define B 2\n");
  platform.AddReadFault(dir / c.File, 3);
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), c.Status);
  EXPECT_EQ(front.output, c.Output);
  EXPECT_NE(front.diagnostics.find(platform.Normal(dir / c.File) + ": " + kEio + "\n"),
            std::string::npos)
      << front.diagnostics;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptReadErrorTest, ::testing::ValuesIn(ScriptReadCases()),
                         testing::NameField());

}  // namespace
}  // namespace varnoke
