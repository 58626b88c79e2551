// The Windows backend of the platform on the real system (run under Wine on Linux).
#include <windows.h>

#include <gtest/gtest.h>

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
  loaded.reset();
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
