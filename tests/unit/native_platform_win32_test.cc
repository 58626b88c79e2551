// The Windows backend of the platform on the real system (run under Wine on Linux).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/diagnostic.h"
#include "platform/native_platform.h"
#include "platform/win32/replace_steps.h"
#include "support/scripted_control.h"
#include "support/temp_dir.h"
#include "support/test_names.h"

namespace varnoke {

// A reason in a failed check's message: its fields, and the words the engine gives it.
void PrintTo(const PlatformReason& reason, std::ostream* os) {
  *os << "{code " << static_cast<int>(reason.Code) << ", kind " << static_cast<int>(reason.Kind)
      << ", size " << reason.Size << ", system " << reason.SystemCode << " \"" << reason.SystemText
      << "\": " << ReasonText(reason) << "}";
}

namespace {

using testing::ScriptedControl;
using testing::TempDir;

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

Status WriteFile(NativePlatform& platform, const std::string& path, const std::string& text) {
  auto out = platform.CreateOutput(path);
  if (!out) return Status::Failed;
  std::vector<uint8_t> bytes = Bytes(text);
  if (Failed(out->Write(bytes))) return Status::Failed;
  return out->Commit();
}

// Names in the folder that an output left behind (its new file or the old file's second name).
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.find(".varnoke") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(Win32PlatformTest, ReplacesAFileThatIsStillOpenAndTheOpenFileKeepsItsBytes) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "old bytes");
  auto loaded = platform.OpenInput(dir / "game.bin");
  ASSERT_TRUE(loaded);
  ASSERT_FALSE(Failed(WriteFile(platform, dir / "game.bin", "new")));
  EXPECT_EQ(dir.Read("game.bin"), "new");
  std::vector<uint8_t> back(9);
  ASSERT_FALSE(Failed(loaded->ReadAt(0, back)));
  EXPECT_EQ(std::string(back.begin(), back.end()), "old bytes");
  EXPECT_TRUE(loaded->Unchanged());
  // The old file's second name and its delete moved the open file's change time: neither is a
  // change, also once the new file is replaced again.
  ASSERT_FALSE(Failed(WriteFile(platform, dir / "game.bin", "newer")));
  EXPECT_TRUE(loaded->Unchanged());
  loaded.reset();
  EXPECT_TRUE(Leftovers(dir).empty());
}

// Reads go from the file pointer on where they can: reads at any offset, in any order, between
// copies of the same input, give the file's bytes.
TEST(Win32PlatformTest, ReadsAtAnyOffsetInAnyOrder) {
  TempDir dir;
  NativePlatform platform;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
  dir.Write("game.bin", bytes);
  auto input = platform.OpenInput(dir / "game.bin");
  ASSERT_TRUE(input);
  auto out = platform.CreateOutput(dir / "copy.bin");
  ASSERT_TRUE(out);
  const std::pair<uint64_t, size_t> reads[] = {{100, 50},        {0, 10},     {10, 20},
                                               {299990, 10},     {150000, 1}, {150001, 149999},
                                               {131072, 131072}, {5, 1}};
  for (const auto& [offset, length] : reads) {
    std::vector<uint8_t> got(length);
    ASSERT_FALSE(Failed(input->ReadAt(offset, got))) << offset;
    EXPECT_EQ(std::string(got.begin(), got.end()), bytes.substr(offset, length)) << offset;
    ASSERT_FALSE(Failed(out->CopyFrom(*input, offset, length))) << offset;
  }
  ASSERT_FALSE(Failed(out->Commit()));
  std::string expected;
  for (const auto& [offset, length] : reads) expected += bytes.substr(offset, length);
  EXPECT_EQ(dir.Read("copy.bin"), expected);
}

// Sets the replace's step hook for one test and takes it away again.
class StepHook {
 public:
  explicit StepHook(std::function<bool(ReplaceStep)> hook) { SetReplaceStepHook(std::move(hook)); }
  ~StepHook() { SetReplaceStepHook({}); }
};

// True when the name holds one of the contents (read whole, then closed again).
bool HoldsOneOf(const TempDir& dir, const std::string& name, const std::vector<std::string>& any) {
  if (!dir.Exists(name)) return false;
  std::string now = dir.Read(name);
  for (const std::string& text : any) {
    if (now == text) return true;
  }
  return false;
}

// A target open in this program (the loaded file, Copy's input) while an output replaces it,
// on systems that lack one step or another: the target's name holds the old file or the whole
// new one between every two steps, and the input keeps reading the old bytes wherever the old
// file can be kept.
struct OpenHereRow {
  const char* Name;
  bool PosixRename;    // the rename that replaces an open file is there (it is not on Wine)
  bool HardLinks;      // the file system makes hard links (FAT does not)
  bool RenameWorks;    // the plain rename works (another program may keep it from it)
  bool Replaced;       // the target is the new file afterwards
  bool KeepsOldBytes;  // the input still reads the old bytes afterwards
};

class OpenTargetTest : public ::testing::TestWithParam<OpenHereRow> {};

TEST_P(OpenTargetTest, TheNameHoldsAWholeFileAtEveryStep) {
  const OpenHereRow& row = GetParam();
  TempDir dir;
  NativePlatform platform;
  const std::string old_bytes = "old bytes of the game";
  const std::string new_bytes = "the new image";
  dir.Write("game.bin", old_bytes);
  auto input = platform.OpenInput(dir / "game.bin");
  ASSERT_TRUE(input);
  auto out = platform.CreateOutput(dir / "game.bin");
  ASSERT_TRUE(out);
  std::vector<uint8_t> bytes = Bytes(new_bytes);
  ASSERT_FALSE(Failed(out->Write(bytes)));
  int steps = 0;
  int without_a_whole_file = 0;
  {
    StepHook hook([&](ReplaceStep step) {
      ++steps;
      if (!HoldsOneOf(dir, "game.bin", {old_bytes, new_bytes})) ++without_a_whole_file;
      switch (step) {
        case ReplaceStep::PosixRename:
          return row.PosixRename;
        case ReplaceStep::SecondName:
          return row.HardLinks;
        case ReplaceStep::Rename:
          return row.RenameWorks;
      }
      return true;
    });
    EXPECT_EQ(Failed(out->Commit()), !row.Replaced);
  }
  EXPECT_GT(steps, 0);
  EXPECT_EQ(without_a_whole_file, 0);
  EXPECT_EQ(dir.Read("game.bin"), row.Replaced ? new_bytes : old_bytes);
  std::vector<uint8_t> back(old_bytes.size() - 4);
  EXPECT_EQ(!Failed(input->ReadAt(4, back)), row.KeepsOldBytes);
  if (row.KeepsOldBytes) {
    EXPECT_EQ(std::string(back.begin(), back.end()), old_bytes.substr(4));
  }
  EXPECT_EQ(input->Unchanged(), row.KeepsOldBytes);
  out.reset();
  input.reset();
  EXPECT_TRUE(Leftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenTargetTest,
    ::testing::Values(
        OpenHereRow{"the system's rename where it is there", true, true, true, true, true},
        OpenHereRow{"a second name keeps the old file", false, true, true, true, true},
        OpenHereRow{"without hard links the input reads as changed", false, false, true, true,
                    false},
        OpenHereRow{"a failed rename leaves the old file and the input", false, true, false, false,
                    true},
        OpenHereRow{"a failed rename without hard links", false, false, false, false, true}),
    testing::NameField());

// A target that another program holds open: refused at once where no rename can replace it
// whole (the reason says so), and never a moment without a file at its name.
struct HeldElsewhereRow {
  const char* Name;
  DWORD Sharing;           // how the other program shares the file
  bool PosixRename;        // the rename that replaces an open file is there
  bool OpenedAfterCreate;  // the other program opens it only while the output is written
};

class HeldElsewhereTest : public ::testing::TestWithParam<HeldElsewhereRow> {};

TEST_P(HeldElsewhereTest, TheOldFileStays) {
  const HeldElsewhereRow& row = GetParam();
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "the image an emulator runs");
  std::wstring target = std::filesystem::path(dir / "game.bin").wstring();
  auto hold = [&] {
    return CreateFileW(target.c_str(), GENERIC_READ, row.Sharing, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  };
  HANDLE held = row.OpenedAfterCreate ? INVALID_HANDLE_VALUE : hold();
  int without_a_whole_file = 0;
  {
    StepHook hook([&](ReplaceStep step) {
      if (!HoldsOneOf(dir, "game.bin", {"the image an emulator runs", "new"})) {
        ++without_a_whole_file;
      }
      return step != ReplaceStep::PosixRename || row.PosixRename;
    });
    PlatformReason why;
    auto out = platform.CreateOutput(dir / "game.bin", kUnknownOutputSize, &why);
    if (row.OpenedAfterCreate) {
      ASSERT_TRUE(out);
      held = hold();
      ASSERT_FALSE(Failed(out->Write(Bytes("new"))));
      EXPECT_TRUE(Failed(out->Commit()));
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(why, ReasonOf(ReasonCode::HeldElsewhere));
    }
  }
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CloseHandle(held);
  EXPECT_EQ(without_a_whole_file, 0);
  EXPECT_EQ(dir.Read("game.bin"), "the image an emulator runs");
  EXPECT_TRUE(Leftovers(dir).empty());
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

INSTANTIATE_TEST_SUITE_P(
    Rows, HeldElsewhereTest,
    ::testing::Values(
        HeldElsewhereRow{"sharing delete where no rename replaces an open file", kShareAll, false,
                         false},
        HeldElsewhereRow{"without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, false},
        HeldElsewhereRow{"opened while the output is written", kShareAll, false, true}),
    testing::NameField());

// Where the system has the rename that replaces an open file (Windows 10 and later on NTFS),
// a target that another program holds with delete sharing is replaced, and that program goes
// on reading the old bytes.
TEST(Win32PlatformTest, WhereOpenFilesCanBeReplacedAnotherProgramKeepsTheOldBytes) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "old bytes");
  std::wstring target = std::filesystem::path(dir / "game.bin").wstring();
  HANDLE held =
      CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PlatformReason why;
  auto out = platform.CreateOutput(dir / "game.bin", kUnknownOutputSize, &why);
  if (!out) {
    CloseHandle(held);
    GTEST_SKIP() << "this system can't replace an open file (Wine): " << ReasonText(why);
  }
  ASSERT_FALSE(Failed(out->Write(Bytes("new"))));
  ASSERT_FALSE(Failed(out->Commit()));
  EXPECT_EQ(dir.Read("game.bin"), "new");
  char back[9] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(held, back, sizeof back, &got, nullptr));
  EXPECT_EQ(std::string(back, got), "old bytes");
  CloseHandle(held);
}

// The start of this process as the names of its outputs' files give it.
std::string ThisRun() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  char text[64];
  std::snprintf(
      text, sizeof text, "%lx-%llx", static_cast<unsigned long>(GetCurrentProcessId()),
      (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
  return text;
}

// What a killed run left beside its targets (a new file, an old file's second name) goes with
// the next output into that folder; this run's own files, files still open, and names that
// merely look alike stay.
TEST(Win32PlatformTest, WhatAKilledRunLeftGoesWithTheNextOutputIntoTheFolder) {
  TempDir dir;
  NativePlatform platform;
  // No process has a number this large; this process's number with another start is an
  // earlier run that had the same number.
  const std::string gone = "7ffffff0-1d9a0b0c0d0e0f1";
  const std::string earlier = ThisRun().substr(0, ThisRun().find('-')) + "-1d9a0b0c0d0e0f1";
  const char* const go[] = {"game.bin.varnoke-%s-0", "game.bin.varnoke-old-%s-3", ".varnoke-%s-1c"};
  const char* const stay[] = {"game.bin.varnoke-backup", "notes.varnoke-1-2",
                              "game.bin.varnoke-%s-x", "game.bin.varnoke-%s-1-2"};
  std::vector<std::string> gone_names;
  std::vector<std::string> kept_names;
  for (const std::string& run : {gone, earlier}) {
    for (const char* pattern : go) {
      char name[128];
      std::snprintf(name, sizeof name, pattern, run.c_str());
      dir.Write(name, "left");
      gone_names.push_back(name);
    }
  }
  for (const char* pattern : stay) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, gone.c_str());
    dir.Write(name, "mine");
    kept_names.push_back(name);
  }
  std::string own = "game.bin.varnoke-" + ThisRun() + "-ffff";
  dir.Write(own, "this run's");
  kept_names.push_back(own);
  std::string open = "game.bin.varnoke-" + gone + "-9";
  dir.Write(open, "still written");
  kept_names.push_back(open);
  HANDLE writer = CreateFileW(std::filesystem::path(dir / open).wstring().c_str(), GENERIC_WRITE,
                              kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(Failed(WriteFile(platform, dir / "other.bin", "new")));
  CloseHandle(writer);
  for (const std::string& name : gone_names) EXPECT_FALSE(dir.Exists(name)) << name;
  for (const std::string& name : kept_names) EXPECT_TRUE(dir.Exists(name)) << name;
  EXPECT_EQ(dir.Read("other.bin"), "new");
}

// Same size, last-write time put back: only the change time tells.
TEST(Win32PlatformTest, AnInPlaceChangeWithTheTimePutBackIsSeen) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("game.bin", "newer");
  std::wstring path = (std::filesystem::path(dir.path()) / "game.bin").wstring();
  auto open = platform.OpenInput(dir / "game.bin");
  ASSERT_TRUE(open);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written;
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  Sleep(20);  // so that the change time can move
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(file, "NEWER", 5, &put, nullptr));
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  EXPECT_EQ(dir.Read("game.bin"), "NEWER");
  EXPECT_FALSE(open->Unchanged());
}

// A Windows symbolic link that points to no file: the output makes the file it names, and the
// link stays. Wine makes no such links (it says it did, and leaves nothing): the test is then
// skipped; the links Linux makes are tried by the end-to-end cases.
TEST(Win32PlatformTest, ADanglingSymbolicLinkMakesTheFileItPointsTo) {
  TempDir dir;
  NativePlatform platform;
  std::filesystem::path folder(dir.path());
  std::wstring link = (folder / "link.bin").wstring();
  if (!CreateSymbolicLinkW(link.c_str(), L"made.bin",
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system makes no symbolic links for this user";
  }
  DWORD own = GetFileAttributesW(link.c_str());
  if (own == INVALID_FILE_ATTRIBUTES || !(own & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "the link was not made (Wine)";
  }
  ASSERT_FALSE(Failed(WriteFile(platform, dir / "link.bin", "new")));
  EXPECT_EQ(dir.Read("made.bin"), "new");
  own = GetFileAttributesW(link.c_str());
  EXPECT_TRUE(own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT))
      << "the link is still a link";
  EXPECT_TRUE(Leftovers(dir).empty());
}

TEST(Win32PlatformTest, AnUncommittedOutputLeavesTheTargetAndNoNewFile) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("keep.bin", "keep");
  {
    auto out = platform.CreateOutput(dir / "keep.bin");
    ASSERT_TRUE(out);
    ASSERT_FALSE(Failed(out->Write(Bytes("half"))));
  }
  EXPECT_EQ(dir.Read("keep.bin"), "keep");
  EXPECT_TRUE(Leftovers(dir).empty());
}

TEST(Win32PlatformTest, RefusesAReadOnlyTargetAFolderAndADevice) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("locked.bin", "keep");
  std::wstring locked = (std::filesystem::path(dir.path()) / "locked.bin").wstring();
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  PlatformReason why;
  EXPECT_EQ(platform.CreateOutput(dir / "locked.bin", kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why, ReasonOf(ReasonCode::WriteProtected));
  EXPECT_EQ(dir.Read("locked.bin"), "keep");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::create_directory(dir / "folder");
  why = {};
  EXPECT_EQ(platform.CreateOutput(dir / "folder", kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why.Code, ReasonCode::NotRegular);
  EXPECT_EQ(why.Kind, FileKind::Folder);
  why = {};
  EXPECT_EQ(platform.CreateOutput("NUL", kUnknownOutputSize, &why), nullptr);
  EXPECT_EQ(why.Code, ReasonCode::NotRegular);
  EXPECT_EQ(why.Kind, FileKind::Device);
  EXPECT_TRUE(Leftovers(dir).empty());
}

// The system's own text for an error number, as FormatMessage gives it (its line end and period
// taken off), or empty when it has none.
std::string SystemText(DWORD error) {
  char text[512] = {};
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && std::strchr("\r\n .", message.back()) != nullptr) {
    message.pop_back();
  }
  return message;
}

// Each error number the system gives comes under its code, with the system's text and number.
TEST(Win32PlatformTest, TheSystemsErrorsComeUnderTheirCodesWithTheirOwnWords) {
  struct Row {
    DWORD Error;
    ReasonCode Code;
  };
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, ReasonCode::NoSuchFile},
      {ERROR_PATH_NOT_FOUND, ReasonCode::NoSuchFile},
      {ERROR_ACCESS_DENIED, ReasonCode::Permission},
      {ERROR_DISK_FULL, ReasonCode::DiskFull},
      {ERROR_HANDLE_DISK_FULL, ReasonCode::DiskFull},
      {ERROR_CRC, ReasonCode::IoError},
      {ERROR_READ_FAULT, ReasonCode::IoError},
      {ERROR_WRITE_FAULT, ReasonCode::IoError},
      {ERROR_IO_DEVICE, ReasonCode::IoError},
      {ERROR_SHARING_VIOLATION, ReasonCode::System},
      {ERROR_FILE_EXISTS, ReasonCode::System},
      {ERROR_CANT_RESOLVE_FILENAME, ReasonCode::System},
      {ERROR_INVALID_NAME, ReasonCode::System},
  };
  for (const Row& row : rows) {
    PlatformReason reason = SystemReason(row.Error);
    EXPECT_EQ(reason.Code, row.Code) << row.Error;
    EXPECT_EQ(reason.SystemCode, static_cast<int64_t>(row.Error)) << row.Error;
    EXPECT_FALSE(reason.SystemText.empty()) << row.Error;
    EXPECT_EQ(reason.SystemText, SystemText(row.Error)) << row.Error;
  }
  // A number of an application's own (the customer bit), which the system has no words for:
  // the number alone, for the engine to say.
  constexpr DWORD kUnknown = 0x20001234;
  ASSERT_EQ(SystemText(kUnknown), "");
  PlatformReason unknown = SystemReason(kUnknown);
  EXPECT_EQ(unknown, ReasonOf(ReasonCode::System, "", kUnknown));
}

// What stands at a path, as Explain tells it: codes, kinds and sizes, no sentences.
TEST(Win32PlatformTest, ExplainTellsWhatStandsAtAPath) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("empty.bin", "");
  dir.Write("game.bin", "twelve bytes");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(platform.Explain(dir / "none.bin"), ReasonOf(ReasonCode::NoSuchFile));
  EXPECT_EQ(platform.Explain(dir / "missing\\none.bin"), ReasonOf(ReasonCode::NoSuchFile));
  EXPECT_EQ(platform.Explain(dir / "folder"), ReasonOf(ReasonCode::Folder));
  EXPECT_EQ(platform.Explain(dir / "empty.bin"), ReasonOf(ReasonCode::Empty));
  PlatformReason sized = ReasonOf(ReasonCode::RegularFile);
  sized.Size = 12;
  EXPECT_EQ(platform.Explain(dir / "game.bin"), sized);
  PlatformReason device = platform.Explain("NUL");
  EXPECT_EQ(device.Code, ReasonCode::NotRegular);
  EXPECT_EQ(device.Kind, FileKind::Device);
  // A file another program holds without sharing reads can't be opened to look at.
  std::wstring game = std::filesystem::path(dir / "game.bin").wstring();
  HANDLE held = CreateFileW(game.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PlatformReason unreadable = platform.Explain(dir / "game.bin");
  CloseHandle(held);
  EXPECT_EQ(unreadable, ReasonOf(ReasonCode::Unreadable, SystemText(ERROR_SHARING_VIOLATION),
                                 ERROR_SHARING_VIOLATION));
}

// A folder that can't be made says why, in the system's words; one that is there is no failure.
TEST(Win32PlatformTest, AFolderThatCantBeMadeTellsTheSystemsReason) {
  TempDir dir;
  NativePlatform platform;
  PlatformReason why;
  EXPECT_TRUE(Failed(platform.MakeDirectory(dir / "missing\\sub", &why)));
  EXPECT_EQ(why, ReasonOf(ReasonCode::NoSuchFile, SystemText(ERROR_PATH_NOT_FOUND),
                          ERROR_PATH_NOT_FOUND));
  dir.Write("file.bin", "");
  why = {};
  EXPECT_TRUE(Failed(platform.MakeDirectory(dir / "file.bin", &why)));
  EXPECT_EQ(why,
            ReasonOf(ReasonCode::System, SystemText(ERROR_ALREADY_EXISTS), ERROR_ALREADY_EXISTS));
  why = {};
  EXPECT_FALSE(Failed(platform.MakeDirectory(dir / "made", &why)));
  EXPECT_FALSE(Failed(platform.MakeDirectory(dir / "made", &why)));
  EXPECT_EQ(why, PlatformReason{});
}

TEST(Win32PlatformTest, ReadsAndWritesFilesWithNonAsciiNames) {
  TempDir dir;
  NativePlatform platform;
  ASSERT_FALSE(Failed(WriteFile(platform, dir / "lot\xc3\xa9.bin", "data")));
  std::vector<uint8_t> back;
  ASSERT_FALSE(Failed(platform.ReadWholeFile(dir / "lot\xc3\xa9.bin", back)));
  EXPECT_EQ(back, Bytes("data"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / L"lot\u00e9.bin"));
}

// Sizes and offsets past 4 GiB (a long is 32 bits on Windows): a sparse file of 5 GiB.
TEST(Win32PlatformTest, FilesPastFourGibibytesHaveTheirWholeSizeAndOffsets) {
  TempDir dir;
  NativePlatform platform;
  const uint64_t size = uint64_t{5} << 30;
  dir.Write("big.bin", "");
  std::filesystem::resize_file(dir / "big.bin", size);
  {
    std::FILE* file = std::fopen((dir / "big.bin").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(_fseeki64(file, static_cast<long long>(size - 3), SEEK_SET), 0);
    std::fputs("end", file);
    std::fclose(file);
  }
  auto input = platform.OpenInput(dir / "big.bin");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->Size(), size);
  std::vector<uint8_t> tail(3);
  ASSERT_FALSE(Failed(input->ReadAt(size - 3, tail)));
  EXPECT_EQ(tail, Bytes("end"));
  std::vector<uint8_t> past(4);
  EXPECT_TRUE(Failed(input->ReadAt(size - 3, past)));  // a short read fails
  EXPECT_EQ(input->ReadError(), PlatformReason{});     // no reason of the system's: the file ended
}

// The free space where a file goes, also for a path past the classic limit.
TEST(Win32PlatformTest, TheFreeSpaceWhereAFileGoesIsKnown) {
  TempDir dir;
  NativePlatform platform;
  std::optional<uint64_t> free = platform.FreeSpace(dir / "out.bin");
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  std::string folder = dir.path() + "\\" + std::string(200, 'f');
  ASSERT_FALSE(Failed(platform.MakeDirectory(folder)));
  std::optional<uint64_t> deep = platform.FreeSpace(folder + "\\" + std::string(100, 'o'));
  EXPECT_TRUE(deep.has_value());
}

// Paths past the classic 260-character limit: folders, files and the replacing rename.
TEST(Win32PlatformTest, PathsLongerThanTheClassicLimitWork) {
  TempDir dir;
  NativePlatform platform;
  std::string folder = dir.path();
  std::vector<std::wstring> made;  // removed here: the test folder's own clean-up can't reach
  struct RemoveMade {
    std::vector<std::wstring>& folders;
    ~RemoveMade() {
      for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
    }
  } remove_made{made};
  while (folder.size() < 300) {
    folder += "\\a-folder-name-of-forty-characters-long-x";
    ASSERT_FALSE(Failed(platform.MakeDirectory(folder))) << folder.size();
    made.push_back(L"\\\\?\\" + std::filesystem::path(folder).wstring());
  }
  std::string file = folder + "\\..\\" + "game.bin";
  ASSERT_FALSE(Failed(WriteFile(platform, file, "first")));
  ASSERT_FALSE(Failed(WriteFile(platform, file, "second")));
  std::vector<uint8_t> back;
  ASSERT_FALSE(Failed(platform.ReadWholeFile(file, back)));
  EXPECT_EQ(back, Bytes("second"));
  EXPECT_TRUE(platform.ExistingFolder(folder).has_value());
  std::wstring file_wide =
      L"\\\\?\\" + std::filesystem::path(folder).parent_path().wstring() + L"\\game.bin";
  EXPECT_TRUE(DeleteFileW(file_wide.c_str()));
}

TEST(Win32PlatformTest, FolderNamesAreFullWithoutATrailingSeparatorExceptAtARoot) {
  TempDir dir;
  NativePlatform platform;
  std::filesystem::create_directory(dir / "Sub");
  EXPECT_EQ(platform.ExistingFolder(dir / "Sub\\"), dir / "Sub");
  EXPECT_EQ(platform.ExistingFolder(dir / "Sub\\..\\Sub"), dir / "Sub");
  EXPECT_EQ(platform.ExistingFolder(dir.path() + "/Sub"), dir / "Sub");
  EXPECT_EQ(platform.ExistingFolder("c:\\"), "c:\\");
  EXPECT_EQ(platform.ExistingFolder(dir / "missing"), std::nullopt);
  dir.Write("file.bin", "");
  EXPECT_EQ(platform.ExistingFolder(dir / "file.bin"), std::nullopt);
}

TEST(Win32PlatformTest, QuotesWordsThatCmdWouldTakeApart) {
  NativePlatform platform;
  const std::pair<const char*, const char*> rows[] = {
      {"C:\\mods\\game.bin", "C:\\mods\\game.bin"},
      {"C:\\my mods\\a.bin", "\"C:\\my mods\\a.bin\""},
      {"C:\\a&b\\x", "\"C:\\a&b\\x\""},
      {"C:\\(1)\\x", "\"C:\\(1)\\x\""},
      {"100%", "\"100%\""},
      {"a^b", "\"a^b\""},
      {"a|b", "\"a|b\""},
      {"a<b>c", "\"a<b>c\""},
      {"wow!", "\"wow!\""},
      {"", "\"\""},
  };
  for (const auto& [word, quoted] : rows) EXPECT_EQ(platform.QuoteArgument(word), quoted) << word;
}

TEST(Win32PlatformTest, RunsACommandInTheGivenFolderAndCapturesItsOutput) {
  TempDir dir;
  NativePlatform platform;
  std::filesystem::create_directory(dir / "my dir");
  dir.Write("my dir\\in.txt", "inside");
  std::string seen;
  CommandOutputSink sink = [&seen](std::string_view text) { seen.append(text); };
  platform.RunCommand("type in.txt & echo. & echo done", dir / "my dir", &sink);
  EXPECT_NE(seen.find("inside"), std::string::npos) << seen;
  EXPECT_NE(seen.find("done"), std::string::npos) << seen;
  // A quoted program with a quoted argument keeps both pairs of quotes.
  dir.Write("my dir\\show.cmd", "@echo [%~1]\r\n");
  seen.clear();
  platform.RunCommand("\"" + (dir / "my dir\\show.cmd") + "\" \"a b\"", dir.path(), &sink);
  EXPECT_NE(seen.find("[a b]"), std::string::npos) << seen;
}

TEST(Win32PlatformTest, ScriptFileNamesInUtf8StayAndOthersAreReadInTheAnsiCodePage) {
  NativePlatform platform;
  EXPECT_EQ(platform.ScriptFileName("lot\xc3\xa9.bin"), "lot\xc3\xa9.bin");
  EXPECT_EQ(platform.ScriptFileName("plain\\name.bin"), "plain\\name.bin");
  if (GetACP() == 1252) {
    EXPECT_EQ(platform.ScriptFileName("lot\xe9.bin"), "lot\xc3\xa9.bin");
    EXPECT_EQ(platform.ScriptFileName("d\xe9j\xe0\\x.bin"), "d\xc3\xa9j\xc3\xa0\\x.bin");
  } else {
    GTEST_SKIP() << "the ANSI rows are written for code page 1252";
  }
}

// A command run for the window: what the user types reaches it, the end of the input is seen,
// and a stop ends it and every program it started. The tools are batch files in the test's
// folder; "ping -n 30" is a program that waits half a minute.
const char kAskTool[] =
    "@echo off\r\n"
    "set /p a=%~1 (y/n) \r\n"
    "echo answer=[%a%]\r\n"
    "set b=\r\n"
    "set /p b=\r\n"
    "if defined b (echo more=[%b%]) else (echo end)\r\n"
    "exit /b 3\r\n";

struct ControlledCase {
  const char* Name;
  std::string Command;  // {dir}: the test's folder
  std::vector<std::pair<std::string, std::string>> Typed;
  std::optional<std::string> EndOn;
  std::optional<std::string> StopOn;
  std::optional<std::string> FloodOn;  // a paste of 256 KiB on every look, 16 looks before the stop
  std::string Output;                  // exactly, or (Contains) somewhere in the output
  bool Contains;
  int Result;
};

class ControlledCommandTest : public ::testing::TestWithParam<ControlledCase> {};

TEST_P(ControlledCommandTest, GetsItsInputAndEndsOnTheStop) {
  const ControlledCase& c = GetParam();
  NativePlatform platform;
  TempDir dir;
  dir.Write("ask tool.cmd", kAskTool);
  std::string command = c.Command;
  for (size_t at; (at = command.find("{dir}")) != std::string::npos;) {
    command.replace(at, 5, dir.path());
  }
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
  EXPECT_EQ(platform.RunCommand(command, dir.path(), &sink, &control), c.Result);
  if (c.Contains) {
    EXPECT_NE(output.find(c.Output), std::string::npos) << output;
  } else {
    EXPECT_EQ(output, c.Output);
  }
  EXPECT_EQ(control.started, 1);
  EXPECT_EQ(control.ended, 1);
  if (c.FloodOn) {
    EXPECT_EQ(control.flood_takes, 16u) << "the paste went on while it did not read";
  }
}

const ControlledCase kControlledCases[] = {
    {"a tool that asks gets the typed answer and then the end of its input",
     "\"{dir}\\ask tool.cmd\" \"Overwrite?\"",
     {{"(y/n) ", "y\r\n"}},
     "answer=",
     {},
     {},
     "Overwrite? (y/n) answer=[y]\r\nend\r\n",
     false,
     3},
    {"a stop ends a waiting program",
     "echo ready& ping -n 30 127.0.0.1 >nul",
     {},
     {},
     "ready",
     {},
     "ready\r\n",
     false,
     kCommandStopped},
    {"a stop ends the programs it started",
     "start /b ping -n 30 127.0.0.1 & echo ready& ping -n 30 127.0.0.1 >nul",
     {},
     {},
     "ready",
     {},
     "ready\r\n",
     true,
     kCommandStopped},
    {"a stop ends a program left holding the output after the interpreter ended",
     "start /b ping -n 30 127.0.0.1 & echo ready",
     {},
     {},
     "ready",
     {},
     "ready\r\n",
     true,
     kCommandStopped},
    {"a paste to a program that never reads holds nothing up",
     "echo ready& ping -n 30 127.0.0.1 >nul",
     {},
     {},
     "ready",
     "ready",
     "ready\r\n",
     false,
     kCommandStopped},
};

INSTANTIATE_TEST_SUITE_P(Cases, ControlledCommandTest, ::testing::ValuesIn(kControlledCases),
                         testing::NameField());

TEST(Win32PlatformTest, ACapturedCommandWithoutAControlReadsAnEmptyInput) {
  NativePlatform platform;
  TempDir dir;
  dir.Write("ask tool.cmd", kAskTool);
  std::string output;
  CommandOutputSink sink = [&output](std::string_view text) { output.append(text); };
  EXPECT_EQ(
      platform.RunCommand("\"" + (dir / "ask tool.cmd") + "\" \"Overwrite?\"", dir.path(), &sink),
      3);
  EXPECT_EQ(output, "Overwrite? (y/n) answer=[]\r\nend\r\n");
}

}  // namespace
}  // namespace varnoke
