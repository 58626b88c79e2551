// The Windows backend of the platform on the real system (run under Wine on Linux).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include <string>
#include <vector>

#include "platform/native_platform.h"
#include "support/temp_dir.h"

namespace varnoke {
namespace {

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

// Names in the folder that an output left behind (its new file or the moved-aside old one).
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
  // The move aside moved the open file's change time, and so did its delete: neither is a
  // change, also once the new file is replaced again.
  ASSERT_FALSE(Failed(WriteFile(platform, dir / "game.bin", "newer")));
  EXPECT_TRUE(loaded->Unchanged());
  loaded.reset();
  EXPECT_TRUE(Leftovers(dir).empty());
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

TEST(Win32PlatformTest, RefusesAReadOnlyTargetAndAFolder) {
  TempDir dir;
  NativePlatform platform;
  dir.Write("locked.bin", "keep");
  std::wstring locked = (std::filesystem::path(dir.path()) / "locked.bin").wstring();
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(platform.CreateOutput(dir / "locked.bin"), nullptr);
  EXPECT_EQ(dir.Read("locked.bin"), "keep");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(platform.CreateOutput(dir / "folder"), nullptr);
  EXPECT_TRUE(Leftovers(dir).empty());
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
  EXPECT_EQ(input->ReadError(), "");  // with no reason of the system's: the file ended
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

}  // namespace
}  // namespace varnoke
