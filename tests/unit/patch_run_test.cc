// What the console's patch modes decide before they run the patch commands' work: the name of
// the file --apply-patch writes when none is given, and whether an output names an input.
#include "engine/batch/patch_run.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryPlatform;
using testing::TestFrontEnd;

// Checks two decisions about file names. A table of cases feeds DefaultPatchedName, which joins
// the original's folder and ending to the patch's base name by the rules of the given path style;
// those cases create no files. NamesSameFile is tested with an engine on an in-memory platform,
// where relative names start from /work.
struct NameCase {
  const char* Name;
  PathStyle Style;
  std::string Patch;
  std::string Original;
  std::string Output;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.Name;
}

// Only the part after the last dot of the file name is replaced, so "mod.v2.ips" for "game.sfc"
// gives "mod.v2.sfc". The style decides what separates folders: a backslash does on Windows, but
// in a POSIX name it is an ordinary character.
const NameCase kNameCases[] = {
    {"beside each other", PathStyle::Posix, "mod.bps", "game.gba", "mod.gba"},
    {"in the original's folder", PathStyle::Posix, "downloads/Hard Mode.bps", "roms/game.gba",
     "roms/Hard Mode.gba"},
    {"only the last ending goes", PathStyle::Posix, "mod.v2.ips", "/roms/game.sfc",
     "/roms/mod.v2.sfc"},
    {"an original without an ending", PathStyle::Posix, "mod.bps", "roms/game", "roms/mod"},
    {"a dot in the original's folder is no ending", PathStyle::Posix, "mod.bps", "roms.v1/game",
     "roms.v1/mod"},
    {"a patch without an ending", PathStyle::Posix, "mod", "game.gba", "mod.gba"},
    {"a leading dot is no ending", PathStyle::Posix, ".mod", "game.gba", ".mod.gba"},
    {"a backslash is part of a POSIX name", PathStyle::Posix, "a\\mod.bps", "b\\game.gba",
     "a\\mod.gba"},
    {"Windows folders", PathStyle::Windows, "C:\\dl\\mod.bps", "D:\\roms/game.gba",
     "D:\\roms/mod.gba"},
    {"a drive without a folder", PathStyle::Windows, "mod.bps", "D:game.gba", "D:mod.gba"},
};

class DefaultNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DefaultNameTest, IsThePatchsNameWithTheOriginalsEndingInItsFolder) {
  const NameCase& c = GetParam();
  EXPECT_EQ(DefaultPatchedName(c.Patch, c.Original, c.Style), c.Output);
}

INSTANTIATE_TEST_SUITE_P(Patch, DefaultNameTest, ::testing::ValuesIn(kNameCases),
                         testing::NameField());

TEST(NamesSameFileTest, TellsTwoSpellingsOfOnePlaceFromTwoFiles) {
  MemoryPlatform platform("/work");
  TestFrontEnd front;
  Engine engine(front, platform);
  platform.AddFile("/work/roms/game.gba", "game");
  // Both files hold the same bytes, so equal contents can't pass for the same file.
  platform.AddFile("/work/roms/mod.gba", "game");
  EXPECT_TRUE(NamesSameFile(engine, "roms/game.gba", "roms/game.gba"));
  EXPECT_TRUE(NamesSameFile(engine, "roms/./game.gba", "/work/roms/game.gba"));
  // No new.gba exists: an output that is yet to be made must still be recognised from its path,
  // here despite a doubled slash.
  EXPECT_TRUE(NamesSameFile(engine, "roms/new.gba", "roms//new.gba"));
  EXPECT_FALSE(NamesSameFile(engine, "roms/mod.gba", "roms/game.gba"));
  EXPECT_FALSE(NamesSameFile(engine, "roms/new.gba", "roms/game.gba"));
}

}  // namespace
}  // namespace varnoke
