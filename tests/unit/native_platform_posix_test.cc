// The POSIX backend on the real disk: what may be read and replaced (special files, links,
// modes, long names), and how a file changed or replaced by another program is seen.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/patch/patch_stream.h"
#include "platform/native_platform.h"
#include "support/scripted_control.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {

// A reason in a failed check's message: its fields, and the words the engine gives it.
void PrintTo(const PlatformReason& reason, std::ostream* os) {
  *os << "{code " << static_cast<int>(reason.Code) << ", kind " << static_cast<int>(reason.Kind)
      << ", size " << reason.Size << ", system " << reason.SystemCode << " \"" << reason.SystemText
      << "\": " << ReasonText(reason) << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::ScriptedControl;
using testing::TempDir;
using testing::TestFrontEnd;

// The user and group of nobody, whom the checks of access run as when the tests run as root.
constexpr uid_t kNobody = 65534;

// Names in the folder that an output left behind (its new file).
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.find(".varnoke") != std::string::npos) names.push_back(name);
  }
  return names;
}

Status WriteThrough(NativePlatform& platform, const std::string& path, const std::string& text) {
  auto out = platform.CreateOutput(path);
  if (!out) return Status::Failed;
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (Failed(out->Write(bytes))) return Status::Failed;
  return out->Commit();
}

// A special file made in the folder as name (a FIFO, a device node, a socket's stand-in).
struct SpecialFile {
  std::string Name;
  std::function<bool(const std::string& path)> Make;  // false when it can't be made here
  FileKind Kind;                                      // what it is said to be
};

std::vector<SpecialFile> SpecialFiles() {
  return {
      {"Fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; }, FileKind::Fifo},
      {"CharacterDevice",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       FileKind::CharacterDevice},
      {"LinkToDevNull", [](const std::string& p) { return symlink("/dev/null", p.c_str()) == 0; },
       FileKind::CharacterDevice},
  };
}

// What a refusal of a file that is not a regular one says.
PlatformReason NotRegularOf(FileKind kind) {
  PlatformReason reason = ReasonOf(ReasonCode::NotRegular);
  reason.Kind = kind;
  return reason;
}

class SpecialFileTest : public ::testing::TestWithParam<SpecialFile> {};

// Opening a FIFO for reading waits for a writer: the input must be refused at once. The open
// runs on a thread of its own, so that a regression fails instead of hanging the tests.
TEST_P(SpecialFileTest, IsRefusedAsAnInputWithoutWaiting) {
  TempDir dir;
  NativePlatform platform;
  std::string path = dir / "special";
  if (!GetParam().Make(path)) GTEST_SKIP() << "can't make " << GetParam().Name << " here";
  auto opened = std::async(std::launch::async, [&] { return platform.OpenInput(path) != nullptr; });
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    int unblock = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked open go on
    opened.wait();
    if (unblock >= 0) close(unblock);
    FAIL() << "the open waited for a writer";
  }
  EXPECT_FALSE(opened.get());
  EXPECT_EQ(platform.Explain(path), NotRegularOf(GetParam().Kind));
}

TEST_P(SpecialFileTest, IsNotReplacedAsATarget) {
  TempDir dir;
  NativePlatform platform;
  std::string path = dir / "special";
  if (!GetParam().Make(path)) GTEST_SKIP() << "can't make " << GetParam().Name << " here";
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  PlatformReason why;
  EXPECT_EQ(platform.CreateOutput(path, kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why, NotRegularOf(GetParam().Kind));
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
  EXPECT_TRUE(Leftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileTest, ::testing::ValuesIn(SpecialFiles()),
                         [](const auto& row) { return row.param.Name; });

TEST(PosixPlatformTest, ADanglingLinkMakesTheFileItPointsTo) {
  TempDir dir;
  NativePlatform platform;
  fs::create_directory(dir / "real");
  ASSERT_EQ(symlink("real/made.bin", (dir / "link.bin").c_str()), 0);
  ASSERT_FALSE(Failed(WriteThrough(platform, dir / "link.bin", "bytes")));
  EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
  EXPECT_EQ(dir.Read("real/made.bin"), "bytes");
}

TEST(PosixPlatformTest, AChainOfLinksEndsAtTheFile) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "old");
  ASSERT_EQ(symlink("game.bin", (dir / "one").c_str()), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), (dir / "here").c_str()), 0);
  ASSERT_EQ(symlink("here/one", (dir / "two").c_str()), 0);
  ASSERT_FALSE(Failed(WriteThrough(platform, dir / "two", "new")));
  EXPECT_TRUE(fs::is_symlink(dir / "two"));
  EXPECT_TRUE(fs::is_symlink(dir / "one"));
  EXPECT_EQ(dir.Read("game.bin"), "new");
}

TEST(PosixPlatformTest, ALoopOfLinksIsRefused) {
  TempDir dir;
  NativePlatform platform;
  ASSERT_EQ(symlink("b", (dir / "a").c_str()), 0);
  ASSERT_EQ(symlink("a", (dir / "b").c_str()), 0);
  PlatformReason why;
  EXPECT_EQ(platform.CreateOutput(dir / "a", kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why, ReasonOf(ReasonCode::LinkLoop));
  EXPECT_TRUE(fs::is_symlink(dir / "a"));
  EXPECT_TRUE(fs::is_symlink(dir / "b"));
}

// Root may write any file, so the system's own check says yes: the mode bits decide.
TEST(PosixPlatformTest, AWriteProtectedTargetIsRefusedAlsoForRoot) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "keep");
  ASSERT_EQ(chmod((dir / "game.bin").c_str(), 0444), 0);
  PlatformReason why;
  EXPECT_EQ(platform.CreateOutput(dir / "game.bin", kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why, ReasonOf(ReasonCode::WriteProtected));
  EXPECT_EQ(dir.Read("game.bin"), "keep");
}

TEST(PosixPlatformTest, AReplacedFileKeepsItsSetUserAndSetGroupBits) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("tool", "old");
  std::string path = dir / "tool";
  // Another owner and group where the system lets us (as root), so that the owner is set too.
  bool other_owner = geteuid() == 0 && chown(path.c_str(), 65534, 65534) == 0;
  ASSERT_EQ(chmod(path.c_str(), 06755), 0);
  ASSERT_FALSE(Failed(WriteThrough(platform, path, "new")));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
  if (other_owner) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(dir.Read("tool"), "new");
}

// A folder is no file to replace, and is told as a folder when it can't be read as a file.
TEST(PosixPlatformTest, AFolderIsRefusedAsATargetAndToldAsAFolder) {
  TempDir dir;
  NativePlatform platform;
  fs::create_directory(dir / "sub");
  PlatformReason why;
  EXPECT_EQ(platform.CreateOutput(dir / "sub", kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why, NotRegularOf(FileKind::Folder));
  EXPECT_EQ(platform.Explain(dir / "sub"), ReasonOf(ReasonCode::Folder));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
}

// Each error number comes under its code, with the system's own words and the number.
TEST(PosixPlatformTest, TheSystemsErrorsComeUnderTheirCodesWithTheirOwnWords) {
  struct Row {
    int Error;
    ReasonCode Code;
  };
  const Row rows[] = {
      {ENOENT, ReasonCode::NoSuchFile},   {ENOTDIR, ReasonCode::NoSuchFile},
      {EACCES, ReasonCode::Permission},   {EPERM, ReasonCode::Permission},
      {EROFS, ReasonCode::Permission},    {EIO, ReasonCode::IoError},
      {ENOSPC, ReasonCode::DiskFull},     {EDQUOT, ReasonCode::DiskFull},
      {ELOOP, ReasonCode::System},        {EEXIST, ReasonCode::System},
      {ENAMETOOLONG, ReasonCode::System}, {EBUSY, ReasonCode::System},
      {EISDIR, ReasonCode::System},       {EMFILE, ReasonCode::System},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SystemReason(row.Error), ReasonOf(row.Code, std::strerror(row.Error), row.Error))
        << std::strerror(row.Error);
  }
}

// What stands at a path, as Explain tells it: a code, with a kind, a size or the system's words
// where they belong.
TEST(PosixPlatformTest, ExplainTellsWhatStandsAtAPath) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("empty.bin", "");
  dir.Write("game.bin", "twelve bytes");
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  PlatformReason sized = ReasonOf(ReasonCode::RegularFile);
  sized.Size = 12;
  const std::pair<const char*, PlatformReason> rows[] = {
      {"none.bin", ReasonOf(ReasonCode::NoSuchFile)},
      {"missing/none.bin", ReasonOf(ReasonCode::NoSuchFile)},
      {"game.bin/none.bin", ReasonOf(ReasonCode::NoSuchFile)},  // a file on the way
      {"empty.bin", ReasonOf(ReasonCode::Empty)},
      {"game.bin", sized},
      {"loop", ReasonOf(ReasonCode::System, std::strerror(ELOOP), ELOOP)},
  };
  for (const auto& [name, reason] : rows) EXPECT_EQ(platform.Explain(dir / name), reason) << name;
}

// Runs check in a process of its own, as a user whom the modes of files keep out (nobody, when
// the tests run as root, whom no mode keeps out): check gives what was wrong, or nothing.
void ExpectAsAPlainUser(const std::function<std::string()>& check) {
  EXPECT_EXIT(
      {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
          _exit(2);
        }
        std::string wrong = check();
        std::fputs(wrong.c_str(), stderr);
        _exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Where the modes keep this program out: the system refused, and says so in its words.
TEST(PosixPlatformTest, WhatTheModesForbidIsTheSystemsRefusal) {
  TempDir dir;
  dir.Write("game.bin", "bytes");
  dir.Write("locked/inside.bin", "bytes");
  fs::create_directory(dir / "readonly");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "game.bin").c_str(), 0), 0);
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
  ASSERT_EQ(chmod((dir / "readonly").c_str(), 0555), 0);
  const PlatformReason refused = ReasonOf(ReasonCode::Permission, std::strerror(EACCES), EACCES);
  ExpectAsAPlainUser([&] {
    NativePlatform platform;
    std::string wrong;
    auto expect = [&](const char* what, const PlatformReason& got, const PlatformReason& want) {
      if (!(got == want)) wrong += std::string(what) + ": " + ::testing::PrintToString(got) + "\n";
    };
    expect("an unreadable file", platform.Explain(dir / "game.bin"),
           ReasonOf(ReasonCode::Unreadable, std::strerror(EACCES), EACCES));
    expect("a file in a folder that can't be searched", platform.Explain(dir / "locked/inside.bin"),
           refused);
    PlatformReason why;
    if (!Failed(platform.MakeDirectory(dir / "readonly/sub", &why))) wrong += "folder made\n";
    expect("a folder in a read-only folder", why, refused);
    why = {};
    if (platform.CreateOutput(dir / "readonly/out.bin", kUnknownOutputSize, &why)) {
      wrong += "output made\n";
    }
    expect("an output in a read-only folder", why, refused);
    return wrong;
  });
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0755), 0);
}

// A folder or an output that can't be made says why, in the system's words.
TEST(PosixPlatformTest, AFolderOrAnOutputThatCantBeMadeTellsTheSystemsReason) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("file.bin", "");
  struct Row {
    const char* Name;
    ReasonCode Code;
    int Error;
  };
  const Row folders[] = {{"missing/sub", ReasonCode::NoSuchFile, ENOENT},
                         {"file.bin", ReasonCode::System, EEXIST},
                         {"file.bin/sub", ReasonCode::NoSuchFile, ENOTDIR}};
  for (const Row& row : folders) {
    PlatformReason why;
    EXPECT_TRUE(Failed(platform.MakeDirectory(dir / row.Name, &why))) << row.Name;
    EXPECT_EQ(why, ReasonOf(row.Code, std::strerror(row.Error), row.Error)) << row.Name;
  }
  PlatformReason untouched = ReasonOf(ReasonCode::Empty);
  EXPECT_FALSE(Failed(platform.MakeDirectory(dir / "made", &untouched)));
  EXPECT_FALSE(Failed(platform.MakeDirectory(dir / "made", &untouched)));
  EXPECT_EQ(untouched, ReasonOf(ReasonCode::Empty));
  for (bool unnamed : {true, false}) {
    platform.UnnamedFiles = unnamed;
    PlatformReason why;
    EXPECT_EQ(platform.CreateOutput(dir / "missing/out.bin", kUnknownOutputSize, &why), nullptr);
    EXPECT_EQ(why, ReasonOf(ReasonCode::NoSuchFile, std::strerror(ENOENT), ENOENT)) << unnamed;
  }
}

class LongNameTest : public ::testing::TestWithParam<size_t> {};

// The new file's name must fit wherever the target's name fits (255 bytes).
TEST_P(LongNameTest, ANameThatFitsCanBeWritten) {
  TempDir dir;
  NativePlatform platform;
  std::string name(GetParam(), 'n');
  ASSERT_FALSE(Failed(WriteThrough(platform, dir / name, "first")));
  ASSERT_FALSE(Failed(WriteThrough(platform, dir / name, "second")));
  EXPECT_EQ(dir.Read(name), "second");
  EXPECT_TRUE(Leftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongNameTest, ::testing::Values(200, 240, 241, 250, 255),
                         [](const auto& row) { return "Bytes" + std::to_string(row.param); });

// Whether the file system of dir makes files that have no name (most on Linux do).
bool MakesUnnamedFiles(const TempDir& dir) {
  int fd = open(dir.path().c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The two ways a new file is made: without a name, linked in when complete, or (where the
// file system can't do that) under a new name beside the target.
std::string WayName(bool unnamed) {
  return unnamed ? "Unnamed" : "Named";
}

// While an output is written nothing is seen at the target: it keeps its old bytes, or there
// is no file; the new file has no name at all, or one beside the target. A committed output
// stands at the target, a dropped one leaves nothing. The size announced changes none of this.
struct OutputWay {
  std::string Name;
  bool Existing;
  uint64_t Size;
};

class OutputWayTest : public ::testing::TestWithParam<std::tuple<OutputWay, bool>> {};

TEST_P(OutputWayTest, NothingIsSeenAtTheTargetBeforeTheCommitAndNothingIsLeft) {
  const auto& [way, unnamed] = GetParam();
  for (bool commit : {false, true}) {
    TempDir dir;
    NativePlatform platform;
    platform.UnnamedFiles = unnamed;
    if (way.Existing) dir.Write("out.bin", "old");
    auto out = platform.CreateOutput(dir / "out.bin", way.Size);
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> bytes = {'n', 'e', 'w', '!'};
    ASSERT_FALSE(Failed(out->Write(bytes)));
    EXPECT_EQ(Leftovers(dir).size(), unnamed && MakesUnnamedFiles(dir) ? 0u : 1u);
    EXPECT_EQ(dir.Exists("out.bin"), way.Existing);
    EXPECT_EQ(dir.Read("out.bin"), way.Existing ? "old" : "");
    if (commit) {
      ASSERT_FALSE(Failed(out->Commit()));
    }
    out.reset();
    EXPECT_TRUE(Leftovers(dir).empty());
    EXPECT_EQ(dir.Read("out.bin"), commit ? "new!" : way.Existing ? "old" : "");
    EXPECT_EQ(dir.Exists("out.bin"), commit || way.Existing) << (commit ? "committed" : "dropped");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OutputWayTest,
    ::testing::Combine(::testing::Values(OutputWay{"NewSmall", false, 4},
                                         OutputWay{"NewOfUnknownSize", false, kUnknownOutputSize},
                                         OutputWay{"ExistingSmall", true, 4},
                                         OutputWay{"ExistingOfUnknownSize", true,
                                                   kUnknownOutputSize}),
                       ::testing::Bool()),
    [](const auto& row) { return std::get<0>(row.param).Name + WayName(std::get<1>(row.param)); });

// Another program puts its own file at the target while an output is being written (it
// renames it there, as Varnoke's own outputs and most editors do), or removes the target. The
// output that is dropped then (a failure, a stop) leaves that file alone; the one that commits
// later puts its bytes there, as a rename would: the last to commit wins.
struct OtherWriterCase {
  std::string Name;
  bool Existing;  // a file was at the target when the output started
  uint64_t Size;  // the size announced to CreateOutput
  bool Removes;   // the other program removes the target instead of replacing it
};

using OtherWriterParam = std::tuple<OtherWriterCase, bool, bool>;  // the case, commit, unnamed

std::string OtherWriterName(const ::testing::TestParamInfo<OtherWriterParam>& row) {
  return std::get<0>(row.param).Name + (std::get<1>(row.param) ? "Committed" : "Dropped") +
         WayName(std::get<2>(row.param));
}

class OtherWriterTest : public ::testing::TestWithParam<OtherWriterParam> {};

TEST_P(OtherWriterTest, ItsFileIsNeverRemovedAndTheLastCommitWins) {
  const auto& [c, commit, unnamed] = GetParam();
  TempDir dir;
  NativePlatform platform;
  platform.UnnamedFiles = unnamed;
  if (c.Existing) dir.Write("out.bin", "old");
  auto out = platform.CreateOutput(dir / "out.bin", c.Size);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  ASSERT_FALSE(Failed(out->Write(mine)));
  if (c.Removes) {
    std::remove((dir / "out.bin").c_str());
  } else {
    dir.Write("theirs.tmp", "theirs");
    ASSERT_EQ(rename((dir / "theirs.tmp").c_str(), (dir / "out.bin").c_str()), 0);
  }
  if (commit) {
    ASSERT_FALSE(Failed(out->Commit()));
  }
  out.reset();
  if (commit) {
    EXPECT_EQ(dir.Read("out.bin"), "mine");
  } else if (c.Removes) {
    EXPECT_FALSE(dir.Exists("out.bin"));
  } else {
    EXPECT_TRUE(dir.Exists("out.bin")) << "the other program's file was removed";
    EXPECT_EQ(dir.Read("out.bin"), "theirs");
  }
  EXPECT_TRUE(Leftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OtherWriterTest,
    ::testing::Combine(
        ::testing::Values(OtherWriterCase{"NewSmall", false, 4, false},
                          OtherWriterCase{"NewLarge", false, uint64_t{1} << 21, false},
                          OtherWriterCase{"NewOfUnknownSize", false, kUnknownOutputSize, false},
                          OtherWriterCase{"Existing", true, 4, false},
                          OtherWriterCase{"NewSmallTargetRemoved", false, 4, true},
                          OtherWriterCase{"ExistingTargetRemoved", true, 4, true}),
        ::testing::Bool(), ::testing::Bool()),
    OtherWriterName);

// The same race through the engine, as two runs of the program would have it: run A copies
// a.bin to out.bin (no file there), run B copies b.bin there in the middle of A's copy and
// succeeds, then A is stopped or fails. B's out.bin stays.
struct RaceEnd {
  std::string Name;
  bool Stop;  // A is stopped; else A's source changes, which fails it
};

class CopyRaceTest : public ::testing::TestWithParam<std::tuple<RaceEnd, bool>> {};

TEST_P(CopyRaceTest, AnOutputDroppedAfterAnotherRunsCommitLeavesThatRunsFile) {
  // Not a structured binding: clang 14 can't capture one in the lambda below.
  const RaceEnd end = std::get<0>(GetParam());
  const bool unnamed = std::get<1>(GetParam());
  TempDir dir;
  NativePlatform platform;
  platform.UnnamedFiles = unnamed;
  TestFrontEnd front_a;
  Engine a(front_a, platform);
  a.options().StopCheckBlock = 1024;
  a.options().ProgressInterval = {};
  std::string b_bytes(4096, 'B');
  dir.Write("a.bin", std::string(4096, 'A'));
  dir.Write("b.bin", b_bytes);
  dir.Write("a.txt", "Copy a.bin out.bin\n");
  dir.Write("b.txt", "Copy b.bin out.bin\n");
  front_a.on_progress = [&](size_t reports) {
    if (reports != 1) return;
    TestFrontEnd front_b;
    Engine b(front_b, platform);
    EXPECT_EQ(b.RunBatchFile(dir / "b.txt"), 0) << front_b.output;
    if (end.Stop) {
      front_a.stop = true;
    } else {
      std::string source = dir / "a.bin";
      int fd = open(source.c_str(), O_WRONLY | O_APPEND);
      ASSERT_EQ(write(fd, "more", 4), 4);
      close(fd);
    }
  };
  EXPECT_EQ(a.RunBatchFile(dir / "a.txt"), 1);
  EXPECT_EQ(front_a.output,
            end.Stop ? std::string(msg::kBatchStopped) : Format(msg::kLoadedFileChanged, "a.bin"));
  EXPECT_TRUE(dir.Exists("out.bin")) << "run B's file was removed";
  EXPECT_TRUE(dir.Read("out.bin") == b_bytes) << "out.bin holds other bytes than run B's";
  EXPECT_TRUE(Leftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CopyRaceTest,
    ::testing::Combine(::testing::Values(RaceEnd{"Stopped", true}, RaceEnd{"Failed", false}),
                       ::testing::Bool()),
    [](const auto& row) { return std::get<0>(row.param).Name + WayName(std::get<1>(row.param)); });

// A small output where a dangling link points makes the file it names, like any other.
TEST(PosixPlatformTest, ASmallOutputThroughADanglingLinkMakesTheFileItPointsTo) {
  TempDir dir;
  NativePlatform platform;
  ASSERT_EQ(symlink("gone.bin", (dir / "link.bin").c_str()), 0);
  auto out = platform.CreateOutput(dir / "link.bin", 2);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> bytes = {'o', 'k'};
  ASSERT_FALSE(Failed(out->Write(bytes)));
  ASSERT_FALSE(Failed(out->Commit()));
  EXPECT_EQ(dir.Read("gone.bin"), "ok");
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Same size, modification time put back: only the change time tells.
TEST(PosixPlatformTest, AnInPlaceChangeWithTheTimePutBackIsSeen) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "AAAA");
  std::string path = dir / "game.bin";
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  auto loaded = platform.OpenInput(path);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->Unchanged());
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "BBBB", 4, 0), 4);
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(futimens(fd, times), 0);
  close(fd);
  EXPECT_FALSE(loaded->Unchanged());
}

// Another file renamed over it changes none of its bytes (Varnoke's own outputs do that).
TEST(PosixPlatformTest, AFileRenamedOverTheOpenOneLeavesItUnchangedButNotAtItsName) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "old");
  dir.Write("new.bin", "new");
  auto loaded = platform.OpenInput(dir / "game.bin");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(platform.IdentityOf(dir / "game.bin"), loaded->Identity());
  ASSERT_EQ(rename((dir / "new.bin").c_str(), (dir / "game.bin").c_str()), 0);
  EXPECT_TRUE(loaded->Unchanged());
  EXPECT_NE(platform.IdentityOf(dir / "game.bin"), loaded->Identity());
  EXPECT_FALSE(platform.IdentityOf(dir / "none.bin").has_value());
}

// A change made by another program while Copy or Extract runs: the command fails at the end
// of the copy and the target stays as it was.
struct ChangeDuringCase {
  std::string Name;
  std::string Script;
};

class ChangeDuringCopyTest : public ::testing::TestWithParam<ChangeDuringCase> {};

TEST_P(ChangeDuringCopyTest, FailsAndLeavesTheTarget) {
  TempDir dir;
  NativePlatform platform;
  TestFrontEnd front;
  Engine engine(front, platform);
  engine.options().StopCheckBlock = 64;
  engine.options().ProgressInterval = {};
  std::string source = dir / "game.bin";
  dir.Write("game.bin", std::string(4096, 'A'));
  dir.Write("out.bin", "before");
  dir.Write("batch.txt", GetParam().Script);
  struct stat st;
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  // Half way: the tail is rewritten in place and the modification time put back.
  front.on_progress = [&](size_t reports) {
    if (reports != 2) return;
    int fd = open(source.c_str(), O_WRONLY);
    std::string tail(2048, 'B');
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), 2048), 2048);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(fd, times);
    close(fd);
  };
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), 1);
  EXPECT_NE(front.output.find("it has changed on disk since it was loaded"), std::string::npos)
      << front.output;
  EXPECT_EQ(dir.Read("out.bin"), "before");
  EXPECT_TRUE(Leftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, ChangeDuringCopyTest,
                         ::testing::Values(ChangeDuringCase{"Copy", "Copy game.bin out.bin\n"},
                                           ChangeDuringCase{"Extract",
                                                            "LoadFile game.bin\n"
                                                            "Extract 0 4096 out.bin\n"}),
                         [](const auto& row) { return row.param.Name; });

// A read that fails gives the system's reason; one that finds the file ended early (it is
// shorter than it was) gives none. /proc/self/mem fails a read of an address not mapped.
TEST(PosixPlatformTest, AFailedReadTellsTheSystemsReason) {
  NativePlatform platform;
  auto memory = platform.OpenInput("/proc/self/mem");
  if (!memory) GTEST_SKIP() << "no /proc/self/mem here";
  std::vector<uint8_t> bytes(16);
  ASSERT_TRUE(Failed(memory->ReadAt(0, bytes)));
  EXPECT_EQ(memory->ReadError(), ReasonOf(ReasonCode::IoError, std::strerror(EIO), EIO));
  uint8_t mapped[16] = {1, 2, 3};
  ASSERT_FALSE(Failed(memory->ReadAt(reinterpret_cast<uintptr_t>(mapped), bytes)));
  EXPECT_EQ(memory->ReadError(), PlatformReason{});
  EXPECT_EQ(bytes[2], 3);

  TempDir dir;
  dir.Write("short.bin", "abc");
  auto file = platform.OpenInput(dir / "short.bin");
  ASSERT_TRUE(file);
  EXPECT_TRUE(Failed(file->ReadAt(2, std::span<uint8_t>(bytes).first(4))));
  EXPECT_EQ(file->ReadError(), PlatformReason{});
}

// The read side of a copy that fails is told on the source, and the output knows nothing of it.
TEST(PosixPlatformTest, ACopyWhoseSourceFailsTellsTheSourcesReason) {
  NativePlatform platform;
  auto memory = platform.OpenInput("/proc/self/mem");
  if (!memory) GTEST_SKIP() << "no /proc/self/mem here";
  TempDir dir;
  auto out = platform.CreateOutput(dir / "out.bin", 16);
  ASSERT_TRUE(out);
  EXPECT_TRUE(Failed(out->CopyFrom(*memory, 0, 16)));
  EXPECT_EQ(memory->ReadError(), ReasonOf(ReasonCode::IoError, std::strerror(EIO), EIO));
}

// A file on the system's own file systems that gives an error when it is read: Copy says what
// the system said, where the kernel's copy alone would read like a full disk.
TEST(PosixPlatformTest, CopyOfAFileThatFailsToReadSaysWhy) {
  const std::string source = "/sys/class/net/lo/speed";  // no speed for the loopback device
  int fd = open(source.c_str(), O_RDONLY);
  if (fd < 0) GTEST_SKIP() << "no " << source << " here";
  char byte;
  ssize_t got = read(fd, &byte, 1);
  int error = errno;
  close(fd);
  if (got >= 0) GTEST_SKIP() << source << " can be read here";
  TempDir dir;
  NativePlatform platform;
  TestFrontEnd front;
  Engine engine(front, platform);
  dir.Write("out.bin", "before");
  dir.Write("batch.txt", "Copy '" + source + "' out.bin\nPrint no\n");
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), 1);
  EXPECT_EQ(front.output, Format(msg::kCantReadFile, source.c_str(), std::strerror(error)));
  EXPECT_EQ(dir.Read("out.bin"), "before");
  EXPECT_TRUE(Leftovers(dir).empty());
}

// A write that fails in the kernel's copy (past the file size limit) is the output's failure,
// not the source's.
TEST(PosixPlatformTest, AWriteThatFailsInTheKernelsCopyIsNoReadError) {
  TempDir dir;
  NativePlatform platform;
  TestFrontEnd front;
  Engine engine(front, platform);
  dir.Write("game.bin", std::string(size_t{1} << 20, 'A'));
  dir.Write("batch.txt", "Copy game.bin out.bin\nPrint no\n");
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit limited = before;
  limited.rlim_cur = 64 << 10;
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int status = engine.RunBatchFile(dir / "batch.txt");
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(front.output, Format("%s\n%s\n", Format(msg::kCantWriteFile, "out.bin").c_str(),
                                 msg::kDiskMayBeFull));
  EXPECT_FALSE(dir.Exists("out.bin"));
  EXPECT_TRUE(Leftovers(dir).empty());
}

// A number of the BPS format.
void PutBpsNumber(std::string& bytes, uint64_t value) {
  for (;;) {
    uint8_t group = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      bytes.push_back(static_cast<char>(0x80 | group));
      return;
    }
    bytes.push_back(static_cast<char>(group));
    --value;
  }
}

void PutCrc(std::string& bytes, const std::string& of) {
  uint32_t crc =
      Crc32(0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(of.data()), of.size()));
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
}

// A patch of a few bytes whose actions make more than any disk holds: refused with the free
// space of the target's folder, before a byte is written.
TEST(PosixPlatformTest, APatchLargerThanTheFreeSpaceIsRefused) {
  TempDir dir;
  NativePlatform platform;
  ASSERT_TRUE(platform.FreeSpace(dir / "out.bin").has_value());
  const uint64_t huge = uint64_t{1} << 60;
  const std::string source = "abcdefgh";
  std::string patch = "BPS1";
  PutBpsNumber(patch, source.size());
  PutBpsNumber(patch, huge);
  PutBpsNumber(patch, 0);
  PutBpsNumber(patch, 1);  // a TargetRead of one byte
  patch += 'x';
  PutBpsNumber(patch, (huge - 2) << 2 | 3);  // a TargetCopy of the rest, from that byte
  PutBpsNumber(patch, 0);
  PutCrc(patch, source);
  PutCrc(patch, "x");
  PutCrc(patch, patch);
  dir.Write("p.bps", patch);
  dir.Write("game.bin", source);
  dir.Write("out.bin", "before");
  dir.Write("batch.txt", "ApplyPatch p.bps game.bin out.bin\nPrint no\n");
  TestFrontEnd front;
  Engine engine(front, platform);
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), 1);
  EXPECT_EQ(front.output.rfind("Can't apply patch p.bps: the file it makes has " +
                                   std::to_string(huge) + " bytes, but only ",
                               0),
            0u)
      << front.output;
  EXPECT_NE(front.output.find(" bytes are free where out.bin goes; nothing was written\n"),
            std::string::npos)
      << front.output;
  EXPECT_EQ(dir.Read("out.bin"), "before");
  EXPECT_TRUE(Leftovers(dir).empty());
}

// A command run for the window: what the user types reaches it, the end of the input is seen,
// and a stop ends it and every program it started.
struct ControlledCase {
  const char* Name;
  std::string Command;
  std::vector<std::pair<std::string, std::string>> Typed;  // (cue, text)
  std::optional<std::string> EndOn;
  std::optional<std::string> StopOn;
  std::optional<std::string> FloodOn;  // a paste of 256 KiB on every look, 16 looks before the stop
  std::string Output;
  int Result;
};

class ControlledCommandTest : public ::testing::TestWithParam<ControlledCase> {};

TEST_P(ControlledCommandTest, GetsItsInputAndEndsOnTheStop) {
  const ControlledCase& c = GetParam();
  NativePlatform platform;
  TempDir dir;
  std::string output;
  CommandOutputSink sink = [&output](std::string_view text) { output.append(text); };
  ScriptedControl control(output);
  control.typed = c.Typed;
  control.end_on = c.EndOn;
  control.stop_on = c.StopOn;
  control.flood_on = c.FloodOn;
  if (c.FloodOn) {
    control.flood = 256 << 10;
    control.flood_takes_before_stop = 16;
  }
  EXPECT_EQ(platform.RunCommand(c.Command, dir.path(), &sink, &control), c.Result);
  EXPECT_EQ(output, c.Output);
  EXPECT_EQ(control.started, 1);
  EXPECT_EQ(control.ended, 1);
  if (c.FloodOn) {
    EXPECT_EQ(control.flood_takes, 16u) << "the paste went on while it did not read";
  }
}

const ControlledCase kControlledCases[] = {
    {"a tool that asks gets the typed answer and then the end of its input",
     "printf 'Overwrite? (y/n) '; read a; echo \"answer=[$a]\"; "
     "if read b; then echo \"more=[$b]\"; else echo end; fi",
     {{"(y/n) ", "y\n"}},
     "answer=",
     {},
     {},
     "Overwrite? (y/n) answer=[y]\nend\n",
     0},
    {"the end of the input comes after the text typed before it",
     "read a; echo \"[$a] $?\"; exit 3",
     {{"", "half a line"}},
     "",
     {},
     {},
     "[half a line] 1\n",
     3},
    {"a stop ends a waiting program",
     "echo ready; sleep 30",
     {},
     {},
     "ready",
     {},
     "ready\n",
     kCommandStopped},
    {"a stop ends the programs it started",
     "sh -c 'sleep 30 & echo ready; sleep 30'",
     {},
     {},
     "ready",
     {},
     "ready\n",
     kCommandStopped},
    {"a stop ends a program left holding the output after the shell ended",
     "sleep 30 & echo ready",
     {},
     {},
     "ready",
     {},
     "ready\n",
     kCommandStopped},
    {"a program that will not be terminated is killed after the grace",
     "trap '' TERM; echo ready; sleep 30",
     {},
     {},
     "ready",
     {},
     "ready\n",
     kCommandStopped},
    {"a paste to a program that never reads holds nothing up",
     "echo ready; sleep 30",
     {},
     {},
     "ready",
     "ready",
     "ready\n",
     kCommandStopped},
    {"a paste to a program that closed its input is dropped",
     "exec 0<&-; echo ready; sleep 30",
     {},
     {},
     "ready",
     "ready",
     "ready\n",
     kCommandStopped},
};

INSTANTIATE_TEST_SUITE_P(Cases, ControlledCommandTest, ::testing::ValuesIn(kControlledCases),
                         testing::NameField());

TEST(PosixPlatformTest, ACapturedCommandWithoutAControlReadsAnEmptyInput) {
  NativePlatform platform;
  TempDir dir;
  std::string output;
  CommandOutputSink sink = [&output](std::string_view text) { output.append(text); };
  EXPECT_EQ(platform.RunCommand("read a; echo \"[$a] $?\"", dir.path(), &sink), 0);
  EXPECT_EQ(output, "[] 1\n");
}

}  // namespace
}  // namespace varnoke
