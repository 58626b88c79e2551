// The console program's command line, and its progress line.
#include "console/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/progress_line.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

// One command line, without the program's name, and what must be read from it. All fields are
// compared in every case, so an empty Problem means that no problem text may be set, and BatchFile
// and Strict count for errors too.
struct LineCase {
  const char* Name;
  std::vector<std::string> Arguments;
  CommandLine::Action What;
  std::string BatchFile;
  bool Strict;
  std::string Problem;
};

// gtest finds this by the type's namespace, so it must stay in the same one as LineCase. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.Name;
}

// An error or a help request can leave fields set or empty, and the cases fix which. --strict
// alone keeps Strict true beside its error. -h and an unknown option before the batch file leave
// BatchFile empty although split.txt follows. A second batch file keeps the first one's name.
const LineCase kLineCases[] = {
    {"nothing starts the window", {}, CommandLine::StartGui, "", false, ""},
    {"a batch file", {"split.txt"}, CommandLine::Run, "split.txt", false, ""},
    {"strict first", {"--strict", "split.txt"}, CommandLine::Run, "split.txt", true, ""},
    {"help", {"--help"}, CommandLine::Help, "", false, ""},
    {"short help", {"-h", "split.txt"}, CommandLine::Help, "", false, ""},
    {"version", {"--version"}, CommandLine::Version, "", false, ""},
    {"an unknown option",
     {"--fast", "split.txt"},
     CommandLine::Error,
     "",
     false,
     "unknown option \"--fast\""},
    {"strict alone", {"--strict"}, CommandLine::Error, "", true, "no batch file given"},
    {"a second batch file",
     {"split.txt", "inject.txt"},
     CommandLine::Error,
     "split.txt",
     false,
     "one batch file at a time: \"inject.txt\" is a second one"},
    {"words after the batch file are left to it",
     {"split.txt", "a", "b"},
     CommandLine::Run,
     "split.txt",
     false,
     ""},
    {"an option after the batch file counts",
     {"split.txt", "--strict"},
     CommandLine::Run,
     "split.txt",
     true,
     ""},
    {"a batch file named like an option",
     {"--", "-odd.txt"},
     CommandLine::Run,
     "-odd.txt",
     false,
     ""},
    {"a lone dash is a file name", {"-"}, CommandLine::Run, "-", false, ""},
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsTheArguments) {
  const LineCase& c = GetParam();
  // Stands in for the disk: these two names exist and no others do. That decides what a word after
  // the batch file is. inject.txt is a file, so it is refused as a second batch file, while a and
  // b are not and are left to the script.
  const std::set<std::string> files = {"split.txt", "inject.txt"};
  CommandLine line = ParseCommandLine(
      c.Arguments, [&](const std::string& name) { return files.count(name) != 0; });
  EXPECT_EQ(line.What, c.What);
  EXPECT_EQ(line.BatchFile, c.BatchFile);
  EXPECT_EQ(line.Strict, c.Strict);
  EXPECT_EQ(line.Problem, c.Problem);
}

INSTANTIATE_TEST_SUITE_P(Forms, CommandLineTest, ::testing::ValuesIn(kLineCases),
                         testing::NameField());

// --map: asked for before the batch file only, and only with one.
struct MapCase {
  // Map and Strict are compared in error cases as well, so an option that was read must stay set
  // when the line turns out wrong.
  const char* Name;
  std::vector<std::string> Arguments;
  CommandLine::Action What;
  bool Map;
  bool Strict;
};

void PrintTo(const MapCase& c, std::ostream* os) {
  *os << c.Name;
}

// The option counts on either side of the batch file and in either order with --strict. With no
// batch file at all it is an error.
const MapCase kMapCases[] = {
    {"map before the batch file", {"--map", "inject.txt"}, CommandLine::Run, true, false},
    {"map and strict in any order",
     {"--map", "--strict", "inject.txt"},
     CommandLine::Run,
     true,
     true},
    {"strict and map", {"--strict", "--map", "inject.txt"}, CommandLine::Run, true, true},
    {"no map without the option", {"inject.txt"}, CommandLine::Run, false, false},
    {"map after the batch file counts", {"inject.txt", "--map"}, CommandLine::Run, true, false},
    {"map alone", {"--map"}, CommandLine::Error, true, false},
};

class MapOptionTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapOptionTest, ReadsTheOption) {
  const MapCase& c = GetParam();
  CommandLine line =
      ParseCommandLine(c.Arguments, [](const std::string& name) { return name == "inject.txt"; });
  EXPECT_EQ(line.What, c.What);
  EXPECT_EQ(line.Map, c.Map);
  EXPECT_EQ(line.Strict, c.Strict);
  // The one error in this table is the missing batch file, so its text is fixed here and not in
  // the struct. A case with another error needs a Problem field of its own.
  if (c.What == CommandLine::Error) {
    EXPECT_EQ(line.Problem, "no batch file given");
  } else {
    EXPECT_EQ(line.BatchFile, "inject.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MapOptionTest, ::testing::ValuesIn(kMapCases),
                         testing::NameField());

// The options anywhere before "--", and what is done with a word after the batch file that
// looks like one.
struct PlaceCase {
  // StrictElsewhere goes in as the third argument of ParseCommandLine. It makes unknown options an
  // error but does not set the Strict field: the VARNOKE_STRICT case expects Strict to be false.
  const char* Name;
  std::vector<std::string> Arguments;
  bool StrictElsewhere;  // strict mode asked for by the environment
  CommandLine::Action What;
  bool Strict;
  bool Map;
  bool DryRun;
  // The words starting with two dashes after the batch file that are no known option, as they were
  // typed. They are listed whether the line runs or fails; strictness decides between the two.
  std::vector<std::string> Unknown;
  std::string Problem;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.Name;
}

// "split.txt --stirct --strict" must fail although --strict comes after the unknown word, so the
// verdict on unknown options can't be given until all arguments are read. A word with a single
// dash, such as -x, belongs to the script even under strict mode. After "--" even --strict is no
// option, and it is not listed as unknown either.
const PlaceCase kPlaceCases[] = {
    {"dry run first",
     {"--dry-run", "split.txt"},
     false,
     CommandLine::Run,
     false,
     false,
     true,
     {},
     ""},
    {"dry run after",
     {"split.txt", "--dry-run"},
     false,
     CommandLine::Run,
     false,
     false,
     true,
     {},
     ""},
    {"every option after",
     {"split.txt", "--map", "--strict", "--dry-run"},
     false,
     CommandLine::Run,
     true,
     true,
     true,
     {},
     ""},
    {"options on both sides",
     {"--map", "split.txt", "--strict"},
     false,
     CommandLine::Run,
     true,
     true,
     false,
     {},
     ""},
    {"no option after the double dash",
     {"split.txt", "--", "--strict"},
     false,
     CommandLine::Run,
     false,
     false,
     false,
     {},
     ""},
    {"an unknown option after the batch file is ignored with a warning",
     {"split.txt", "--stirct"},
     false,
     CommandLine::Run,
     false,
     false,
     false,
     {"--stirct"},
     ""},
    {"an unknown option after the batch file is wrong in strict mode",
     {"split.txt", "--stirct", "--strict"},
     false,
     CommandLine::Error,
     true,
     false,
     false,
     {"--stirct"},
     "unknown option \"--stirct\""},
    {"an unknown option after the batch file is wrong under VARNOKE_STRICT",
     {"split.txt", "--fast"},
     true,
     CommandLine::Error,
     false,
     false,
     false,
     {"--fast"},
     "unknown option \"--fast\""},
    {"a word of one dash after the batch file is the script's",
     {"split.txt", "-x"},
     true,
     CommandLine::Run,
     false,
     false,
     false,
     {},
     ""},
    {"dry run alone",
     {"--dry-run"},
     false,
     CommandLine::Error,
     false,
     false,
     true,
     {},
     "no batch file given"},
};

class OptionPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OptionPlaceTest, TakesTheOptionsBeforeTheDoubleDash) {
  const PlaceCase& c = GetParam();
  // The last argument is spelled out here because these cases vary it; the other tests in the
  // document leave it at its default.
  CommandLine line = ParseCommandLine(
      c.Arguments, [](const std::string& name) { return name == "split.txt"; }, c.StrictElsewhere);
  EXPECT_EQ(line.What, c.What);
  EXPECT_EQ(line.Strict, c.Strict);
  EXPECT_EQ(line.Map, c.Map);
  EXPECT_EQ(line.DryRun, c.DryRun);
  EXPECT_EQ(line.Unknown, c.Unknown);
  EXPECT_EQ(line.Problem, c.Problem);
  // Two of the error cases do name split.txt, but BatchFile is compared for running cases only, so
  // this table fixes nothing about it beside an error.
  if (c.What == CommandLine::Run) {
    EXPECT_EQ(line.BatchFile, "split.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, OptionPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         testing::NameField());

// The patch modes: their files, and the command lines they make wrong.
struct PatchModeCase {
  // Operands are the mode's files in the order typed. They are compared for errors too, where they
  // hold what was collected, including too many: four files given to --apply-patch are all listed.
  const char* Name;
  std::vector<std::string> Arguments;
  CommandLine::Action What;
  std::vector<std::string> Operands;
  bool Strict;
  std::string Problem;
};

void PrintTo(const PatchModeCase& c, std::ostream* os) {
  *os << c.Name;
}

// The counts allowed are two or three files to apply, three or four to make and one for info; the
// cases go one past these bounds where it is an error. --strict goes with a mode, on either side
// of it, while --map and --dry-run do not. With a batch file first, the mode is refused and the
// words after it are not collected.
const PatchModeCase kPatchModeCases[] = {
    {"apply with the default output",
     {"--apply-patch", "mod.bps", "game.gba"},
     CommandLine::ApplyPatch,
     {"mod.bps", "game.gba"},
     false,
     ""},
    {"apply to a given output",
     {"--apply-patch", "mod.bps", "game.gba", "out.gba"},
     CommandLine::ApplyPatch,
     {"mod.bps", "game.gba", "out.gba"},
     false,
     ""},
    {"files that exist are no second batch file",
     {"--apply-patch", "split.txt", "inject.txt"},
     CommandLine::ApplyPatch,
     {"split.txt", "inject.txt"},
     false,
     ""},
    {"make",
     {"--make-patch", "game.gba", "mod.gba", "mod.bps"},
     CommandLine::MakePatch,
     {"game.gba", "mod.gba", "mod.bps"},
     false,
     ""},
    {"make with metadata",
     {"--make-patch", "game.gba", "mod.gba", "mod.bps", "readme.txt"},
     CommandLine::MakePatch,
     {"game.gba", "mod.gba", "mod.bps", "readme.txt"},
     false,
     ""},
    {"info", {"--patch-info", "mod.bps"}, CommandLine::PatchInfo, {"mod.bps"}, false, ""},
    {"strict on either side",
     {"--strict", "--apply-patch", "mod.bps", "game.gba", "--strict"},
     CommandLine::ApplyPatch,
     {"mod.bps", "game.gba"},
     true,
     ""},
    {"files named like options after the double dash",
     {"--patch-info", "--", "-mod.bps"},
     CommandLine::PatchInfo,
     {"-mod.bps"},
     false,
     ""},
    {"apply with one file",
     {"--apply-patch", "mod.bps"},
     CommandLine::Error,
     {"mod.bps"},
     false,
     "--apply-patch takes PATCH ORIGINAL [OUTPUT]"},
    {"apply with four files",
     {"--apply-patch", "a", "b", "c", "d"},
     CommandLine::Error,
     {"a", "b", "c", "d"},
     false,
     "--apply-patch takes PATCH ORIGINAL [OUTPUT]"},
    {"make with two files",
     {"--make-patch", "game.gba", "mod.gba"},
     CommandLine::Error,
     {"game.gba", "mod.gba"},
     false,
     "--make-patch takes ORIGINAL MODIFIED PATCH [METADATA]"},
    {"info without a file",
     {"--patch-info"},
     CommandLine::Error,
     {},
     false,
     "--patch-info takes PATCH"},
    {"info of two files",
     {"--patch-info", "a.bps", "b.bps"},
     CommandLine::Error,
     {"a.bps", "b.bps"},
     false,
     "--patch-info takes PATCH"},
    {"a mode after a batch file",
     {"split.txt", "--apply-patch", "mod.bps", "game.gba"},
     CommandLine::Error,
     {},
     false,
     "--apply-patch does not go with a batch file"},
    {"two modes",
     {"--patch-info", "mod.bps", "--make-patch"},
     CommandLine::Error,
     {"mod.bps"},
     false,
     "one patch mode at a time: \"--make-patch\" is a second one"},
    {"a mode and the map",
     {"--map", "--apply-patch", "mod.bps", "game.gba"},
     CommandLine::Error,
     {"mod.bps", "game.gba"},
     false,
     "--apply-patch does not go with --map"},
    {"a mode and the dry run",
     {"--make-patch", "a", "b", "c.bps", "--dry-run"},
     CommandLine::Error,
     {"a", "b", "c.bps"},
     false,
     "--make-patch does not go with --dry-run"},
    {"an unknown option in a mode",
     {"--patch-info", "mod.bps", "--verbose"},
     CommandLine::Error,
     {"mod.bps"},
     false,
     "unknown option \"--verbose\""},
};

class PatchModeTest : public ::testing::TestWithParam<PatchModeCase> {};

TEST_P(PatchModeTest, TakesTheModesFiles) {
  const PatchModeCase& c = GetParam();
  // split.txt and inject.txt exist here as well, so the case that applies one to the other shows
  // that a mode's files are not taken for batch files.
  const std::set<std::string> files = {"split.txt", "inject.txt"};
  CommandLine line = ParseCommandLine(
      c.Arguments, [&](const std::string& name) { return files.count(name) != 0; });
  EXPECT_EQ(line.What, c.What);
  EXPECT_EQ(line.Operands, c.Operands);
  EXPECT_EQ(line.Strict, c.Strict);
  EXPECT_EQ(line.Problem, c.Problem);
  // BatchFile is expected only where split.txt came before the mode. "info without a file" is also
  // an error with no operands, but its first argument is --patch-info, so it expects an empty
  // name. The split.txt that is an operand fails the first test, since its line is no error.
  // front() needs at least one argument, which every case has.
  EXPECT_EQ(line.BatchFile,
            c.What == CommandLine::Error && c.Operands.empty() && c.Arguments.front() == "split.txt"
                ? "split.txt"
                : "");
}

INSTANTIATE_TEST_SUITE_P(Forms, PatchModeTest, ::testing::ValuesIn(kPatchModeCases),
                         testing::NameField());

// A plain TEST may share the name CommandLineTest with the fixture above, because the
// parameterized tests are registered under the prefix Forms/.
TEST(CommandLineTest, TheUsageNamesEveryFormAndTheExitStatuses) {
  std::string usage = UsageText();
  for (const char* part :
       {"--strict", "--map", "--dry-run", "Report.svg", "--help", "-h", "--version", "Exit status",
        "0", "1", "2", "Varnoke.html", "VARNOKE_STRICT", "--apply-patch PATCH ORIGINAL [OUTPUT]",
        "--make-patch ORIGINAL MODIFIED PATCH [METADATA]", "--patch-info PATCH"}) {
    // Each part may stand anywhere in the text, so its layout can change freely. The operand lists
    // of the patch modes must match to the letter.
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

TEST(ProgressLineTest, SaysHowMuchOfHowMuchAndHowFast) {
  // 512u << 20 is 512 MiB in bytes; over 2.0 seconds that makes 256 MiB/s, and half of 1024 MiB
  // makes 50%. In the second call both the total and the time are 0, which must not end in a
  // division by zero: nothing to do counts as 100% at speed 0.
  EXPECT_EQ(ProgressLine::Text(512u << 20, 1024u << 20, 2.0), "512 of 1024 MiB (50%), 256 MiB/s");
  EXPECT_EQ(ProgressLine::Text(0, 0, 0), "0 of 0 MiB (100%), 0 MiB/s");
}

}  // namespace
}  // namespace varnoke
