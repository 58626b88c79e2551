#include "engine/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_names.h"

namespace varnoke {
namespace {

struct FullPathCase {
  const char* Path;
  const char* CurrentDir;
  const char* Expected;
};

// Windows style, with the current directory C:\games\mods unless a row says otherwise.
void PrintTo(const FullPathCase& c, std::ostream* os) {
  *os << c.Path << " in " << c.CurrentDir;
}

const FullPathCase kWindowsCases[] = {
    {"name.bin", "C:\\games\\mods", "C:\\games\\mods\\."},
    {"data\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\data"},
    {"data\\sub\\", "C:\\games\\mods", "C:\\games\\mods\\data\\sub"},
    {"..\\name.bin", "C:\\games\\mods", "C:\\games\\"},
    {"..\\..\\x\\name.bin", "C:\\games\\mods", "C:\\x"},
    {"..\\..\\..\\x\\name.bin", "C:\\games\\mods", "C:\\x"},
    {"a\\..\\b\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\a\\..\\b"},
    {"d:\\tools\\name.bin", "C:\\games\\mods", "D:\\tools"},
    {"/tools/sub/name.bin", "C:\\games\\mods", "C:\\tools/sub"},
    // A file in a root: the folder is that root.
    {"\\name.bin", "C:\\games\\mods", "C:\\"},
    {"E:\\name.bin", "C:\\games\\mods", "E:\\"},
    {"/name.bin", "C:\\games\\mods", "C:\\"},
    // A drive prefix on a relative path plays no part.
    {"E:data\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\data"},
    {"E:name.bin", "C:\\games\\mods", "C:\\games\\mods\\."},
    {"data\\NULL.BIN", "C:\\games\\mods", "C:\\games\\mods\\data"},
    // ".." glued to a name is a folder name, not a parent step.
    {"..data\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\..data"},
    {"...\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\..."},
    {"..\\..data\\name.bin", "C:\\games\\mods", "C:\\games\\..data"},
    // A lone dot stays as written, and so do parent steps after it.
    {".\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\."},
    {".\\..\\name.bin", "C:\\games\\mods", "C:\\games\\mods\\.\\.."},
    {"../x/name.bin", "C:\\games\\mods", "C:\\games\\x"},
    {"..\\..\\", "C:\\games\\mods", "C:\\"},
    {"c:\\x\\name", "C:\\games\\mods", "C:\\x"},
    {"/a/b/name", "C:\\games\\mods", "C:\\a/b"},
    {"C:D:\\x\\name", "C:\\games\\mods", "D:\\x"},
    {"", "C:\\games\\mods", "C:\\games\\mods\\."},
    // The current directory at a drive root, or on another drive.
    {"data\\name.bin", "C:\\", "C:\\data"},
    {"..\\name.bin", "C:\\", "C:\\"},
    {"name.bin", "C:\\", "C:\\."},
    {"..\\..\\..\\name", "C:\\games", "C:\\"},
    {"\\name.bin", "D:\\work", "D:\\"},
    {"c:name.bin", "D:\\work", "D:\\work\\."},
    {"\\tools\\name.bin", "D:\\work", "D:\\tools"},
    // A network share as the current directory: its root is the share.
    {"\\name.bin", "\\\\server\\share\\mods", "\\\\server\\share\\"},
    {"\\tools\\name.bin", "\\\\server\\share\\mods", "\\\\server\\share\\tools"},
    {"E:\\tools\\name.bin", "\\\\server\\share\\mods", "E:\\tools"},
    {"..\\..\\..\\x\\name.bin", "\\\\server\\share\\mods", "\\\\server\\share\\x"},
    {"..\\name.bin", "\\\\server\\share\\", "\\\\server\\share\\"},
    {"data\\name.bin", "\\\\server\\share", "\\\\server\\share\\data"},
    // A path that starts with two separators is a full network path: it stands as written,
    // never put on the current drive (Z:\\server would read as Z:\server).
    {"\\\\server\\share\\dir\\name.bin", "Z:\\games\\mods", "\\\\server\\share\\dir"},
    {"//server/share/dir/name.bin", "Z:\\games\\mods", "//server/share/dir"},
    {"\\\\server\\share\\name.bin", "C:\\games\\mods", "\\\\server\\share"},
    {"\\\\server\\share\\..\\x\\name.bin", "C:\\games\\mods", "\\\\server\\share\\..\\x"},
    {"\\\\other\\share\\dir\\name.bin", "\\\\server\\share\\mods", "\\\\other\\share\\dir"},
    // Two separators without a server name before the last one are a file in the root.
    {"\\\\name.bin", "C:\\games\\mods", "C:\\"},
    {"\\\\\\name.bin", "C:\\games\\mods", "C:\\\\"},
    // Folder operands with the placeholder name, as SrcPath and DestPath build them.
    {"C:\\\\NULL.BIN", "C:\\games\\mods", "C:\\"},
    {"C:\\data\\\\NULL.BIN", "C:\\games\\mods", "C:\\data\\"},
};

// The same rows for POSIX, with the current directory /games/mods. A drive prefix is an
// ordinary name there.
const FullPathCase kPosixCases[] = {
    {"name.bin", "/games/mods", "/games/mods/."},
    {"data\\name.bin", "/games/mods", "/games/mods/data"},
    {"data/name.bin", "/games/mods", "/games/mods/data"},
    {"data\\sub\\", "/games/mods", "/games/mods/data/sub"},
    {"..\\name.bin", "/games/mods", "/games/"},
    {"..\\..\\x\\name.bin", "/games/mods", "/x"},
    {"..\\..\\..\\x\\name.bin", "/games/mods", "/x"},
    {"a\\..\\b\\name.bin", "/games/mods", "/games/mods/a/../b"},
    {"/tools/sub/name.bin", "/games/mods", "/tools/sub"},
    {"\\tools\\sub\\name.bin", "/games/mods", "/tools/sub"},
    {"/name.bin", "/games/mods", "/"},
    {"\\name.bin", "/games/mods", "/"},
    {"E:\\name.bin", "/games/mods", "/games/mods/E:"},
    {"E:data\\name.bin", "/games/mods", "/games/mods/E:data"},
    {"data\\NULL.BIN", "/games/mods", "/games/mods/data"},
    {"..data\\name.bin", "/games/mods", "/games/mods/..data"},
    {"..\\..data\\name.bin", "/games/mods", "/games/..data"},
    {".\\..\\name.bin", "/games/mods", "/games/mods/./.."},
    {"..\\..\\", "/games/mods", "/"},
    {"", "/games/mods", "/games/mods/."},
    {"data\\name.bin", "/", "/data"},
    {"..\\name.bin", "/", "/"},
    {"name.bin", "/", "/."},
    {"..\\..\\..\\name", "/games", "/"},
    {"/\\NULL.BIN", "/games/mods", "/"},
    {"/data/\\NULL.BIN", "/games/mods", "/data/"},
};

class WindowsFullPathTest : public ::testing::TestWithParam<FullPathCase> {};

TEST_P(WindowsFullPathTest, GivesTheFolderOfThePath) {
  const FullPathCase& c = GetParam();
  EXPECT_EQ(FullPath(c.Path, c.CurrentDir, PathStyle::Windows), c.Expected)
      << c.Path << " in " << c.CurrentDir;
}

// Rows are named by their path.
std::string FullPathRow(const FullPathCase& c) {
  return c.Path;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsFullPathTest, ::testing::ValuesIn(kWindowsCases),
                         testing::RowName(FullPathRow));

class PosixFullPathTest : public ::testing::TestWithParam<FullPathCase> {};

TEST_P(PosixFullPathTest, GivesTheFolderOfThePath) {
  const FullPathCase& c = GetParam();
  EXPECT_EQ(FullPath(c.Path, c.CurrentDir, PathStyle::Posix), c.Expected)
      << c.Path << " in " << c.CurrentDir;
}

INSTANTIATE_TEST_SUITE_P(Table, PosixFullPathTest, ::testing::ValuesIn(kPosixCases),
                         testing::RowName(FullPathRow));

TEST(FullPathTest, LongPathsAreKeptWhole) {
  std::string folder(300, 'f');
  std::string current = "C:\\" + std::string(280, 'c');
  EXPECT_EQ(FullPath(folder + "\\name.bin", current, PathStyle::Windows), current + "\\" + folder);
  EXPECT_EQ(FullPath(folder + "/name.bin", "/" + std::string(280, 'c'), PathStyle::Posix),
            "/" + std::string(280, 'c') + "/" + folder);
}

struct SplitCase {
  const char* Path;
  int Drive;
  const char* Directory;
};

// The current drive is D (4) in every row.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.Path;
}

const SplitCase kSplitCases[] = {
    {"C:\\x\\name", 3, "\\x"},
    {"name", 4, "."},
    {"e:name", 5, "."},
    {"\\name", 4, ""},
    {"E:\\name", 5, ""},
    {"d:/a/b/c", 4, "/a/b"},
    {"a\\b/c\\name", 4, "a\\b/c"},
    {"dir\\", 4, "dir"},
    {"", 4, "."},
    {"Z:", 26, "."},
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, GivesDriveAndDirectoryPart) {
  const SplitCase& c = GetParam();
  SplitResult split = SplitPath(c.Path, 4);
  EXPECT_EQ(split.Drive, c.Drive) << c.Path;
  EXPECT_EQ(split.Directory, c.Directory) << c.Path;
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPathTest, ::testing::ValuesIn(kSplitCases),
                         testing::RowName([](const SplitCase& c) { return std::string(c.Path); }));

struct DriveCase {
  char Letter;
  int Number;
};

const DriveCase kDriveNumbers[] = {
    {'a', 1},
    {'c', 3},
    {'z', 26},
    {'A', 1},
    {'M', 13},
    {'Z', 26},
    // Not a letter: the character's own code.
    {'1', 49},
    {'@', 64},
    {'[', 91},
    {'`', 96},
    {'{', 123},
    {':', 58},
};

TEST(DriveNumberTest, LettersCountFromOneOtherCharactersKeepTheirCode) {
  for (const DriveCase& c : kDriveNumbers) {
    EXPECT_EQ(DriveNumber(c.Letter), c.Number) << c.Letter;
  }
}

TEST(DriveLetterTest, NumbersGiveUpperCaseLetters) {
  const DriveCase letters[] = {{'A', 1}, {'C', 3}, {'Q', 17}, {'Z', 26}};
  for (const DriveCase& c : letters) {
    EXPECT_EQ(DriveLetter(c.Number), c.Letter) << c.Number;
    EXPECT_EQ(DriveLetter(DriveNumber(static_cast<char>(c.Letter + 'a' - 'A'))), c.Letter);
  }
}

TEST(ToSlashesTest, TurnsEveryBackslashIntoASlash) {
  EXPECT_EQ(ToSlashes("a\\b/c\\\\d"), "a/b/c//d");
  EXPECT_EQ(ToSlashes(""), "");
  EXPECT_EQ(ToSlashes("plain"), "plain");
}

// What the platform gets for a path: relative paths joined to the working folder.
TEST(AbsolutePathTest, TakesRelativePathsAgainstTheWorkingFolder) {
  struct Case {
    const char* Path;
    const char* Folder;
    PathStyle Style;
    const char* Expected;
  };
  const Case cases[] = {
      {"a.bin", "/home/u/mods", PathStyle::Posix, "/home/u/mods/a.bin"},
      {"sub\\a.bin", "/home/u/mods", PathStyle::Posix, "/home/u/mods/sub\\a.bin"},
      {"../a.bin", "/home/u/mods", PathStyle::Posix, "/home/u/mods/../a.bin"},
      {"a.bin", "/", PathStyle::Posix, "/a.bin"},
      {"/abs/a.bin", "/home/u", PathStyle::Posix, "/abs/a.bin"},
      {"\\abs\\a.bin", "/home/u", PathStyle::Posix, "\\abs\\a.bin"},
      {"", "/home/u", PathStyle::Posix, "/home/u"},
      {"C:name", "/home/u", PathStyle::Posix, "/home/u/C:name"},
      {"a.bin", "C:\\games\\mods", PathStyle::Windows, "C:\\games\\mods\\a.bin"},
      {"a.bin", "C:\\", PathStyle::Windows, "C:\\a.bin"},
      {"D:\\x\\a.bin", "C:\\games", PathStyle::Windows, "D:\\x\\a.bin"},
      {"D:/x/a.bin", "C:\\games", PathStyle::Windows, "D:/x/a.bin"},
      {"\\x\\a.bin", "C:\\games", PathStyle::Windows, "C:\\x\\a.bin"},
      {"\\x\\a.bin", "\\\\srv\\share\\games", PathStyle::Windows, "\\\\srv\\share\\x\\a.bin"},
      {"\\\\srv\\share\\a.bin", "C:\\games", PathStyle::Windows, "\\\\srv\\share\\a.bin"},
      {"c:a.bin", "C:\\games", PathStyle::Windows, "C:\\games\\a.bin"},
      {"D:a.bin", "C:\\games", PathStyle::Windows, "D:\\a.bin"},
      {"a.bin", "\\\\srv\\share", PathStyle::Windows, "\\\\srv\\share\\a.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AbsolutePath(c.Path, c.Folder, c.Style), c.Expected) << c.Path << " in " << c.Folder;
  }
}

}  // namespace
}  // namespace varnoke
