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

struct LineCase {
  const char* Name;
  std::vector<std::string> Arguments;
  CommandLine::Action What;
  std::string BatchFile;
  bool Strict;
  std::string Problem;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.Name;
}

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
    {"an option after the batch file is one of its words",
     {"split.txt", "--strict"},
     CommandLine::Run,
     "split.txt",
     false,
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
  const char* Name;
  std::vector<std::string> Arguments;
  CommandLine::Action What;
  bool Map;
  bool Strict;
};

void PrintTo(const MapCase& c, std::ostream* os) {
  *os << c.Name;
}

const MapCase kMapCases[] = {
    {"map before the batch file", {"--map", "inject.txt"}, CommandLine::Run, true, false},
    {"map and strict in any order",
     {"--map", "--strict", "inject.txt"},
     CommandLine::Run,
     true,
     true},
    {"strict and map", {"--strict", "--map", "inject.txt"}, CommandLine::Run, true, true},
    {"no map without the option", {"inject.txt"}, CommandLine::Run, false, false},
    {"map after the batch file is one of its words",
     {"inject.txt", "--map"},
     CommandLine::Run,
     false,
     false},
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
  if (c.What == CommandLine::Error) {
    EXPECT_EQ(line.Problem, "no batch file given");
  } else {
    EXPECT_EQ(line.BatchFile, "inject.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MapOptionTest, ::testing::ValuesIn(kMapCases),
                         testing::NameField());

TEST(CommandLineTest, TheUsageNamesEveryFormAndTheExitStatuses) {
  std::string usage = UsageText();
  for (const char* part : {"--strict", "--map", "Report.svg", "--help", "-h", "--version",
                           "Exit status", "0", "1", "2", "Varnoke.html", "VARNOKE_STRICT"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

TEST(ProgressLineTest, SaysHowMuchOfHowMuchAndHowFast) {
  EXPECT_EQ(ProgressLine::Text(512u << 20, 1024u << 20, 2.0), "512 of 1024 MiB (50%), 256 MiB/s");
  EXPECT_EQ(ProgressLine::Text(0, 0, 0), "0 of 0 MiB (100%), 0 MiB/s");
}

}  // namespace
}  // namespace varnoke
