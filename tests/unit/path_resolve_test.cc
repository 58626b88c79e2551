/*
 * Runs operand and folder tables through ResolvePath and FolderBase and compares the resulting
 * strings exactly, once with Windows rules and once with Posix rules. A ResolveCase row names its
 * default base symbolically; DefaultBase looks that name up in the StyleBases of the suite's
 * style, and Check makes the call and judges the result. The FolderBase tables need no such
 * lookup, because their rows carry the current directory themselves. Two standalone tests cover
 * unset bases and very long paths.
 */
#include "engine/batch/path_resolve.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_names.h"

namespace varnoke {
namespace {

// Which base a row gives as the command's default.
enum class Default { None, Got, Src, Dest, Batch, EmptyBase, DriveRoot, SlashEnded };

struct ResolveCase {
  const char* Operand;
  Default Base;
  const char* Expected;  // nullptr: the operand is refused
};

// The first four strings become the PathBases behind the # prefixes. DriveRoot and SlashEnded can
// only be reached as a row's default base.
struct StyleBases {
  const char* Got;
  const char* Src;
  const char* Dest;
  const char* Batch;
  const char* DriveRoot;
  const char* SlashEnded;
};

// Filled by position, and since the fields are all const char*, a swapped pair would still
// compile. The last base ends in '/' to show that either slash counts as a separator here: joining
// a.bin gives C:/data/a.bin, with no '\' added.
const StyleBases kWindowsBases = {"D:\\picked",      "C:\\data", "C:\\out",
                                  "C:\\games\\mods", "C:\\",     "C:/data/"};
const StyleBases kPosixBases = {"/picked", "/data", "/out", "/games/mods", "/", "/data\\"};

std::string_view DefaultBase(const StyleBases& b, Default d) {
  switch (d) {
    case Default::None:
      return {};
    case Default::Got:
      return b.Got;
    case Default::Src:
      return b.Src;
    case Default::Dest:
      return b.Dest;
    case Default::Batch:
      return b.Batch;
    case Default::EmptyBase:
      return "";
    case Default::DriveRoot:
      return b.DriveRoot;
    case Default::SlashEnded:
      return b.SlashEnded;
  }
  // Reached only if d holds a value outside the enumerators. With no default label in the switch,
  // compilers can warn when a new enumerator is left out.
  return {};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResolveCase. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) {
  *os << c.Operand;
}

// A prefix outranks the row's default base: #Src/a.bin with Dest still lands in C:\data. Slashes
// are rewritten only in the text after a prefix, so #src/sub/a.bin gives C:\data\sub\a.bin, while
// plain sub/a.bin joined to C:\out keeps its '/'.
const ResolveCase kWindowsCases[] = {
    // Prefixes in any case of letters; a '/' in the rest becomes '\'.
    {"#src\\a.bin", Default::None, "C:\\data\\a.bin"},
    {"#SRC\\a.bin", Default::None, "C:\\data\\a.bin"},
    {"#Src/a.bin", Default::Dest, "C:\\data\\a.bin"},
    {"#src/sub/a.bin", Default::None, "C:\\data\\sub\\a.bin"},
    {"#dest\\x.bin", Default::Src, "C:\\out\\x.bin"},
    {"#DeSt\\x.bin", Default::None, "C:\\out\\x.bin"},
    {"#batch\\inject.txt", Default::None, "C:\\games\\mods\\inject.txt"},
    {"#BATCH/inject.txt", Default::None, "C:\\games\\mods\\inject.txt"},
    {"#got\\a.bin", Default::Src, "D:\\picked\\a.bin"},
    {"#GOT", Default::None, "D:\\picked"},
    // The rest is appended as it stands: no separator is put in between.
    {"#srca.bin", Default::None, "C:\\dataa.bin"},
    {"#srcx", Default::None, "C:\\datax"},
    {"#gotcha", Default::None, "D:\\pickedcha"},
    // #got is tried first, so the letters "dest" after it are just part of the rest.
    {"#got\\destination\\a.bin", Default::None, "D:\\picked\\destination\\a.bin"},
    // A # form that is none of the four prefixes is refused.
    {"#sources\\a.bin", Default::None, nullptr},
    {"#", Default::Src, nullptr},
    {"#x", Default::None, nullptr},
    {"#de\\a.bin", Default::None, nullptr},
    {"#bat", Default::None, nullptr},
    {"#go", Default::None, nullptr},
    // Absolute operands stand as they are, forward slashes included.
    {"C:/x/a.bin", Default::Src, "C:/x/a.bin"},
    {"d:\\x\\a.bin", Default::Src, "d:\\x\\a.bin"},
    {"\\x\\a.bin", Default::Src, "\\x\\a.bin"},
    {"/x/a.bin", Default::Src, "/x/a.bin"},
    {"E:a.bin", Default::Src, "E:a.bin"},
    {"\\\\server\\share\\a.bin", Default::Src, "\\\\server\\share\\a.bin"},
    {"//server/share/a.bin", Default::Dest, "//server/share/a.bin"},
    // Relative operands join the default base.
    {"a.bin", Default::Src, "C:\\data\\a.bin"},
    {"sub/a.bin", Default::Dest, "C:\\out\\sub/a.bin"},
    {"a.bin", Default::None, "a.bin"},
    {"a.bin", Default::EmptyBase, "a.bin"},
    {"a.bin", Default::DriveRoot, "C:\\a.bin"},
    {"a.bin", Default::SlashEnded, "C:/data/a.bin"},
    {"..\\a.bin", Default::Batch, "C:\\games\\mods\\..\\a.bin"},
    // Copied, never taken as a format.
    {"%s%d.bin", Default::Src, "C:\\data\\%s%d.bin"},
};

// Unlike the Windows table, separators are converted in plain operands too, even when no base is
// joined: sub\a.bin alone becomes sub/a.bin.
const ResolveCase kPosixCases[] = {
    {"#src\\a.bin", Default::None, "/data/a.bin"},
    {"#SRC\\a.bin", Default::None, "/data/a.bin"},
    {"#Src/sub\\a.bin", Default::Dest, "/data/sub/a.bin"},
    {"#dest\\x.bin", Default::None, "/out/x.bin"},
    {"#Batch\\inject.txt", Default::None, "/games/mods/inject.txt"},
    {"#got/a.bin", Default::None, "/picked/a.bin"},
    {"#srca.bin", Default::None, "/dataa.bin"},
    {"#got\\destination\\a.bin", Default::None, "/picked/destination/a.bin"},
    {"#sources\\a.bin", Default::None, nullptr},
    {"#", Default::None, nullptr},
    {"/x/a.bin", Default::Src, "/x/a.bin"},
    {"\\x\\a.bin", Default::Src, "/x/a.bin"},
    // No drive prefixes: C: is an ordinary name.
    {"C:\\x\\a.bin", Default::Src, "/data/C:/x/a.bin"},
    {"a.bin", Default::Src, "/data/a.bin"},
    {"sub\\a.bin", Default::Dest, "/out/sub/a.bin"},
    {"sub\\a.bin", Default::None, "sub/a.bin"},
    {"sub\\a.bin", Default::EmptyBase, "sub/a.bin"},
    {"a.bin", Default::DriveRoot, "/a.bin"},
    {"a.bin", Default::SlashEnded, "/data/a.bin"},
    {"%s.bin", Default::Src, "/data/%s.bin"},
};

void Check(const ResolveCase& c, const StyleBases& b, PathStyle style) {
  PathBases bases{b.Got, b.Src, b.Dest, b.Batch};
  // Seeded with text so that a refused operand can be shown to leave out untouched, and an
  // accepted one to replace it rather than append.
  std::string out = "left by the previous command";
  bool resolved = ResolvePath(c.Operand, DefaultBase(b, c.Base), bases, style, out);
  // The null test must come first, since comparing a std::string with a null char pointer is
  // undefined.
  if (c.Expected == nullptr) {
    EXPECT_FALSE(resolved) << c.Operand;
    EXPECT_EQ(out, "left by the previous command") << c.Operand;
  } else {
    EXPECT_TRUE(resolved) << c.Operand;
    EXPECT_EQ(out, c.Expected) << c.Operand;
  }
}

// One fixture per style, because a row doesn't say which style its expected string belongs to.
class WindowsResolveTest : public ::testing::TestWithParam<ResolveCase> {};
TEST_P(WindowsResolveTest, Resolves) {
  Check(GetParam(), kWindowsBases, PathStyle::Windows);
}
// Rows are named by their operand.
std::string ResolveRow(const ResolveCase& c) {
  return c.Operand;
}

// GoogleTest needs unique names made of letters, digits and underscores, but operands contain '#'
// and '\' and a.bin occurs in several rows, so the text goes through RowName rather than being
// used directly.
INSTANTIATE_TEST_SUITE_P(Table, WindowsResolveTest, ::testing::ValuesIn(kWindowsCases),
                         testing::RowName(ResolveRow));

class PosixResolveTest : public ::testing::TestWithParam<ResolveCase> {};
TEST_P(PosixResolveTest, Resolves) {
  Check(GetParam(), kPosixBases, PathStyle::Posix);
}
INSTANTIATE_TEST_SUITE_P(Table, PosixResolveTest, ::testing::ValuesIn(kPosixCases),
                         testing::RowName(ResolveRow));

// No base set: the rest is taken against the current folder (left relative), never the root.
TEST(ResolvePathTest, EmptyBaseBehindAPrefixIsTheCurrentFolder) {
  PathBases bases{"", "", "", ""};
  std::string out;
  ASSERT_TRUE(ResolvePath("#got\\a.bin", {}, bases, PathStyle::Windows, out));
  EXPECT_EQ(out, "a.bin");
  // Both backslashes after the prefix have to go; keeping even one would make the result start at
  // the root.
  ASSERT_TRUE(ResolvePath("#dest\\\\sub/a.bin", {}, bases, PathStyle::Posix, out));
  EXPECT_EQ(out, "sub/a.bin");
  // A bare prefix with an unset base succeeds with an empty result and doesn't fall back to the
  // default C:\x. The previous result is still in out, so this also shows that it gets cleared.
  ASSERT_TRUE(ResolvePath("#src", "C:\\x", bases, PathStyle::Windows, out));
  EXPECT_EQ(out, "");
}

// The base has 303 characters and the name 400, so each result is 704 long, well past the 260 of
// Windows MAX_PATH; a fixed buffer of that size would cut it. In the first call the separator
// comes from the operand, in the second the join supplies it.
TEST(ResolvePathTest, LongBasesAndOperandsAreKeptWhole) {
  std::string base = "C:\\" + std::string(300, 'b');
  std::string name(400, 'n');
  PathBases bases{"", base, "", ""};
  std::string out;
  ASSERT_TRUE(ResolvePath("#src\\" + name, {}, bases, PathStyle::Windows, out));
  EXPECT_EQ(out, base + "\\" + name);
  ASSERT_TRUE(ResolvePath(name, base, bases, PathStyle::Windows, out));
  EXPECT_EQ(out, base + "\\" + name);
}

struct FolderCase {
  const char* Folder;
  const char* CurrentDir;
  const char* Expected;
};

const FolderCase kWindowsFolders[] = {
    {"data", "C:\\games\\mods", "C:\\games\\mods\\data"},
    {"data\\sub", "C:\\games\\mods", "C:\\games\\mods\\data\\sub"},
    {"data\\", "C:\\games\\mods", "C:\\games\\mods\\data\\"},
    {"..", "C:\\games\\mods", "C:\\games\\"},
    {"..\\..", "C:\\games\\mods", "C:\\"},
    {"..\\..\\..", "C:\\games\\mods", "C:\\"},
    {"C:\\", "C:\\games\\mods", "C:\\"},
    {"e:\\", "C:\\games\\mods", "E:\\"},
    {"\\", "C:\\games\\mods", "C:\\"},
    {"D:\\out", "C:\\games\\mods", "D:\\out"},
    {"C:\\data\\", "C:\\games\\mods", "C:\\data\\"},
    {"c:/x/y", "C:\\games\\mods", "C:\\x/y"},
    {"data", "C:\\", "C:\\data"},
    // A network folder stands as written, not on the current drive.
    {"\\\\server\\share\\dir", "Z:\\games\\mods", "\\\\server\\share\\dir"},
    {"\\\\server\\share\\dir\\", "Z:\\games\\mods", "\\\\server\\share\\dir\\"},
    {"//server/share", "C:\\", "//server/share"},
    {".", "C:\\games\\mods", "C:\\games\\mods\\."},
    // No folder at all: the current directory.
    {"", "C:\\games\\mods", "C:\\games\\mods\\"},
    {"", "C:\\", "C:\\"},
};

// A drive prefix has no meaning here, so C:\data counts as relative and lands below the current
// directory.
const FolderCase kPosixFolders[] = {
    {"data", "/games/mods", "/games/mods/data"},
    {"data\\sub", "/games/mods", "/games/mods/data/sub"},
    {"data/", "/games/mods", "/games/mods/data/"},
    {"..", "/games/mods", "/games/"},
    {"..\\..", "/games/mods", "/"},
    {"/", "/games/mods", "/"},
    {"\\", "/games/mods", "/"},
    {"/out", "/games/mods", "/out"},
    {"/data/", "/games/mods", "/data/"},
    {"C:\\data", "/games/mods", "/games/mods/C:/data"},
    {"data", "/", "/data"},
    {"", "/games/mods", "/games/mods/"},
    {"", "/", "/"},
};

TEST(FolderBaseTest, WindowsStyle) {
  for (const FolderCase& c : kWindowsFolders) {
    // The rows share one test, so the streamed folder and directory identify the failing one, and
    // EXPECT_EQ lets the remaining rows run.
    EXPECT_EQ(FolderBase(c.Folder, c.CurrentDir, PathStyle::Windows), c.Expected)
        << c.Folder << " in " << c.CurrentDir;
  }
}

// Style and current directory are both arguments, so this table doesn't depend on the host's own
// path rules or working folder.
TEST(FolderBaseTest, PosixStyle) {
  for (const FolderCase& c : kPosixFolders) {
    EXPECT_EQ(FolderBase(c.Folder, c.CurrentDir, PathStyle::Posix), c.Expected)
        << c.Folder << " in " << c.CurrentDir;
  }
}

}  // namespace
}  // namespace varnoke
