// Mistakes in batch commands that used to pass without a word: a folder prefix whose rest is
// ignored, a working folder that is not there, a program that fails, a '\' in a program's
// operand on a system that has only '/', figures past the end of the loaded file, a NUL byte
// in a file name and a misspelt command or statement.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/script/spelling.h"
#include "support/memory_platform.h"
#include "support/mistake_case.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MistakeCase;

// A script's text with each '@' written as a NUL byte.
std::string WithNul(std::string text) {
  for (char& c : text) {
    // The scripts use '@' because a real NUL inside a string literal would end the text when a
    // std::string is built from it as a C string, and everything after it would be lost. A script
    // passed through here therefore can't contain a literal '@'.
    if (c == '@') c = '\0';
  }
  return text;
}

// Eight bytes, each different, so that an expected result shows which offsets were read: offset 6
// is 'G' and offset 7 is 'H'. These three strings must stay above the tables that copy them, since
// objects at namespace scope in one file are initialised from top to bottom.
const std::string kGame = "ABCDEFGH";
// Round brackets matter here: with braces the two values would be taken as a list of characters
// instead of a count and a fill character.
const std::string k256(256, 'x');
const std::string k4K(4096, 'y');

// A row holds a name, the files to begin with, expected diagnostic text, two numbers, a file with
// its expected bytes (nullopt for none) and, in some rows, a message id. The numbers go 0, 1 where
// a warning is expected, 0, 0 where the text is empty and 1, 1 where the command is refused
// outright. Places count from 1: in "DestPath #batch" the operand starts at column 10. Past the
// end, the figure is what gets written: offset 6 with length 4 in 8 bytes gives "GH" and 2 bytes
// of $0D, and with Swap16 a length of 3 is rounded up to 4.
const MistakeCase kCases[] = {
    // The text after the prefix of SrcPath and DestPath.
    {"DestPath #batch rest takes the picked folder",
     {{"batch.txt", "DestPath #batch\\out\nCopy game.bin x.bin\n"}, {"game.bin", kGame}},
     "batch.txt:1:10: warning: DestPath takes the folder last picked for any operand beginning "
     "with '#': \"batch\\out\" after \"#\" is ignored",
     0,
     1,
     "x.bin",
     kGame,
     MessageId::WarnPickedFolderRest},
    {"DestPath #got rest takes the picked folder",
     {{"batch.txt", "DestPath #got\\out\nCopy game.bin x.bin\n"}, {"game.bin", kGame}},
     "batch.txt:1:10: warning: DestPath takes the folder last picked for any operand beginning "
     "with '#': \"\\out\" after \"#got\" is ignored",
     0,
     1,
     "x.bin",
     kGame,
     MessageId::WarnPickedFolderRest},
    {"SrcPath #dest takes the picked folder",
     {{"batch.txt", "SrcPath #dest\nCopy game.bin x.bin\n"}, {"game.bin", kGame}},
     "batch.txt:1:9: warning: SrcPath takes the folder last picked for any operand beginning "
     "with '#': \"dest\" after \"#\" is ignored",
     0,
     1,
     "x.bin",
     kGame,
     MessageId::WarnPickedFolderRest},
    {"SrcPath #got alone is no mistake",
     {{"batch.txt", "SrcPath #GOT\nDestPath #\nCopy game.bin x.bin\n"}, {"game.bin", kGame}},
     "",
     0,
     0,
     "x.bin",
     kGame},

    // WorkPath to a folder that is not there.
    {"WorkPath to a missing folder",
     {{"batch.txt", "WorkPath tools\\gone\nCopy game.bin x.bin\n"}, {"game.bin", kGame}},
     "batch.txt:1:10: warning: /mod/tools/gone is no folder; the working folder stays /mod",
     0,
     1,
     "x.bin",
     kGame,
     MessageId::WarnNoWorkFolder},
    {"WorkPath to a file",
     {{"batch.txt", "WorkPath game.bin\nCopy game.bin x.bin\n"}, {"game.bin", kGame}},
     "batch.txt:1:10: warning: /mod/game.bin is no folder; the working folder stays /mod",
     0,
     1,
     "x.bin",
     kGame,
     MessageId::WarnNoWorkFolder},

    // A '\' in a program's operand where only '/' separates folders.
    {"Extern operand with a backslash names the slash form",
     {{"batch.txt", "Extern sh tools\\t.sh\n"}, {"tools/t.sh", "exit 0\n"}},
     "batch.txt:1:11: warning: \"tools\\t.sh\" names no file here, but \"tools/t.sh\" does: "
     "only '/' separates folders in a program's command line on this system",
     0,
     1,
     "",
     std::nullopt,
     MessageId::WarnExternBackslash},
    {"Extern program with a backslash names the slash form",
     {{"batch.txt", "Extern tools\\pack a b\n"}, {"tools/pack", ""}},
     "batch.txt:1:8: warning: \"tools\\pack\" names no file here, but \"tools/pack\" does",
     0,
     1,
     "",
     std::nullopt,
     MessageId::WarnExternBackslash},
    {"Extern operand with a backslash that no form names",
     {{"batch.txt", "Extern grep x tools\\none.txt\n"}},
     "",
     0,
     0,
     "",
     std::nullopt},

    // Figures of the bytes past the end of the loaded file.
    {"Extract wholly past the end counts the bytes written",
     {{"batch.txt", "LoadFile game.bin\nExtract 1000 1 part.bin\n"}, {"game.bin", k256}},
     "batch.txt:2:16: warning: 1 bytes lie past the end of game.bin (256 bytes); they are "
     "written as $0D",
     0,
     1,
     "part.bin",
     "\x0D",
     MessageId::WarnPastTheEnd},
    {"Extract far past the end counts the bytes written",
     {{"batch.txt", "LoadFile game.bin\nExtract $10000 4 part.bin\n"}, {"game.bin", k4K}},
     "batch.txt:2:18: warning: 4 bytes lie past the end of game.bin (4096 bytes)",
     0,
     1,
     "part.bin",
     "\x0D\x0D\x0D\x0D",
     MessageId::WarnPastTheEnd},
    {"Extract past the end with Swap16 counts the rounded bytes",
     {{"batch.txt", "LoadFile game.bin\nExtract 1000 3 part.bin Swap16\n"}, {"game.bin", k256}},
     "batch.txt:2:25: warning: 4 bytes lie past the end of game.bin (256 bytes)",
     0,
     1,
     "part.bin",
     "\x0D\x0D\x0D\x0D",
     MessageId::WarnPastTheEnd},
    {"Extract across the end counts the bytes past it",
     {{"batch.txt", "LoadFile game.bin\nExtract 6 4 part.bin\n"}, {"game.bin", kGame}},
     "batch.txt:2:13: warning: 2 bytes lie past the end of game.bin (8 bytes)",
     0,
     1,
     "part.bin",
     "GH\x0D\x0D",
     MessageId::WarnPastTheEnd},
    {"Extract with no file loaded says so",
     {{"batch.txt", "Extract 0 2 part.bin\n"}},
     "batch.txt:1:13: warning: no file is loaded (LoadFile); the 2 bytes are written as $0D",
     0,
     1,
     "part.bin",
     "\x0D\x0D",
     MessageId::WarnNoFileLoaded},

    // A NUL byte in a quoted file name.
    {"Copy to a name with a NUL byte",
     {{"batch.txt", WithNul("Copy game.bin 'a@b.bin'\n")}, {"game.bin", kGame}},
     "batch.txt:1:15: in \"Copy\": the file name \"a\" is followed by a NUL byte; no file can "
     "be named so, and nothing is written",
     1,
     1,
     "a",
     std::nullopt},
    {"LoadFile of a name with a NUL byte",
     {{"batch.txt", WithNul("LoadFile 'game.bin@x'\nExtract 0 1 part.bin\n")}, {"game.bin", kGame}},
     "batch.txt:1:10: in \"LoadFile\": the file name \"game.bin\" is followed by a NUL byte",
     1,
     1,
     "part.bin",
     std::nullopt},

    // Misspelt commands and statements.
    {"a command in other capitals",
     {{"batch.txt", "Loadfile game.bin\n"}, {"game.bin", kGame}},
     "batch.txt:1:1: \"Loadfile\" is not a batch command; did you mean LoadFile?",
     1,
     1,
     "",
     std::nullopt,
     MessageId::InvalidInstruction},
    {"a command with two letters swapped",
     {{"batch.txt", "LaodFile game.bin\n"}, {"game.bin", kGame}},
     "\"LaodFile\" is not a batch command; did you mean LoadFile?",
     1,
     1,
     "",
     std::nullopt,
     MessageId::InvalidInstruction},
    {"a command with a letter left out",
     {{"batch.txt", "LoadFile game.bin\nExtrct 0 1 part.bin\n"}, {"game.bin", kGame}},
     "batch.txt:2:1: \"Extrct\" is not a batch command; did you mean Extract?",
     1,
     1,
     "part.bin",
     std::nullopt,
     MessageId::InvalidInstruction},
    {"a statement in other capitals",
     {{"batch.txt", "LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n"},
      {"game.bin", kGame},
      {"inject.txt", "StartSeg $0\nbyte 1\nEndSeg\n"}},
     "inject.txt:2:1: \"byte\" is not an inject statement; did you mean BYTE?",
     1,
     1,
     "out.bin",
     std::nullopt,
     MessageId::InvalidInstruction},
    {"a statement with a letter left out",
     {{"batch.txt", "LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n"},
      {"game.bin", kGame},
      {"inject.txt", "StartSeg $0\nStrng 'A'\nEndSeg\n"}},
     "inject.txt:2:1: \"Strng\" is not an inject statement; did you mean String?",
     1,
     1,
     "out.bin",
     std::nullopt,
     MessageId::InvalidInstruction},
};

// The empty class gives the suite its name and its parameter type. Another kind of row needs a
// class of its own, as further down.
class BatchMistakeTest : public ::testing::TestWithParam<MistakeCase> {};

// The body hands the whole row to the shared runner, so a new mistake of this kind needs only a
// new row in the table and no new test code.
TEST_P(BatchMistakeTest, IsReportedWithItsPlace) {
  testing::RunMistake(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchMistakeTest, ::testing::ValuesIn(kCases),
                         testing::NameField());

// A program that fails: a note without strict mode, the failure it is in strict mode.
struct ExternCase {
  const char* Name;
  // The status the memory platform is told to give for the program. The rows expect 3 to be
  // reported as an exit status and -1 as a program that never started.
  int CommandStatus;
  // A part of the expected message, looked for anywhere in the diagnostics, so the place in front
  // of it is not checked here.
  std::string Says;
};

// Both rows run the same script and differ only in the status, which keeps the two wordings apart.
const ExternCase kExternCases[] = {
    {"exit status", 3, "the program ended with exit status 3"},
    {"not started", -1, "the program could not be started"},
};

class FailingExternTest : public ::testing::TestWithParam<ExternCase> {};

// The same failing program is run in both modes. Without strict mode the batch goes on to Print
// and returns 0 with a Note; in strict mode it stops at Extern and returns 1 with an Error. The
// message text must be there both times.
TEST_P(FailingExternTest, IsANoteOrInStrictModeAFailure) {
  const ExternCase& c = GetParam();
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    // Platform, front end and engine are built anew on each pass, so text or records left by the
    // first mode can't satisfy the checks of the second.
    testing::MemoryPlatform platform("/mod");
    platform.AddFile("/mod/batch.txt", "Extern tool\nPrint 'after'\n");
    // This has to be set before the batch runs, because Extern gets its result during the run.
    platform.command_status = c.CommandStatus;
    testing::TestFrontEnd front;
    Engine engine(front, platform);
    engine.options().Strict = strict;
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), strict ? 1 : 0);
    EXPECT_NE(front.diagnostics.find(c.Says), std::string::npos) << front.diagnostics;
    // Both sides are bool: the text "after" has to be present without strict mode and absent with
    // it, so one line checks both directions.
    EXPECT_EQ(front.output.find("after") != std::string::npos, !strict) << front.output;
    // ASSERT, not EXPECT: it leaves the test when there are no records, since calling front() on
    // an empty container is undefined.
    ASSERT_FALSE(front.records.empty());
    EXPECT_EQ(front.records.front().Level, strict ? Severity::Error : Severity::Note);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingExternTest, ::testing::ValuesIn(kExternCases),
                         testing::NameField());

// In strict mode a warning about an Extern operand fails the command before its program runs.
TEST(WarnedExternTest, RunsNoProgramInStrictMode) {
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    testing::MemoryPlatform platform("/mod");
    // The operand names no file as written, but its '/' form names the one added below, and that
    // is what brings up the warning. With no such file there would be none, as the "no form names"
    // row of the first table shows.
    platform.AddFile("/mod/batch.txt", "Extern sh tools\\t.sh\n");
    platform.AddFile("/mod/tools/t.sh", "exit 0\n");
    testing::TestFrontEnd front;
    Engine engine(front, platform);
    engine.options().Strict = strict;
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), strict ? 1 : 0);
    // The exit code alone would not tell a command refused beforehand from one that ran and then
    // failed, so the number of programs run is checked: none in strict mode, one otherwise.
    EXPECT_EQ(platform.commands.size(), strict ? 0u : 1u);
  }
}

// Every command that takes a file operand refuses one with a NUL byte: the batch stops there,
// nothing is written and no program is run.
struct NulCase {
  const char* Name;
  // Each script ends in a newline, because the test appends a Print command that must stand on its
  // own line. The type is std::string so that a literal can be added to it with '+'.
  std::string Script;  // '@' stands for the NUL byte
};

// Where the operand is a file to read, the part before '@' names a file that exists, such as
// game.bin or p.ips. A command that cut the name at the NUL would therefore succeed and be caught.
// Commands that need something loaded have it loaded first, with sound names, so that the refusal
// comes from the last line. The unquoted Copy row shows that the rule does not depend on quotes.
const NulCase kNulCases[] = {
    {"SrcPath", "SrcPath 'd@x'\n"},
    {"DestPath", "DestPath 'd@x'\n"},
    {"WorkPath", "WorkPath 'd@x'\n"},
    {"MakePath", "MakePath 'd@x'\n"},
    {"LoadFile", "LoadFile 'game.bin@x'\n"},
    {"Extract", "LoadFile game.bin\nExtract 0 2 'p@x'\n"},
    {"Copy source", "Copy 'game.bin@x' c.bin\n"},
    {"Copy target", "Copy game.bin 'c@x'\n"},
    {"Copy target unquoted", "Copy game.bin c@x\n"},
    {"Extern program", "Extern 't@x'\n"},
    {"Extern argument", "Extern tool 'c@x'\n"},
    {"RunBatch", "RunBatch 'batch.txt@x'\n"},
    {"LoadInject", "LoadInject 'inject.txt@x'\n"},
    {"AddInject", "AddInject 'inject.txt@x'\n"},
    {"RunInject", "LoadFile game.bin\nLoadInject inject.txt\nRunInject 'o@x'\n"},
    {"MakePatch original", "MakePatch 'game.bin@x' game.bin p.ips\n"},
    {"MakePatch patch", "MakePatch game.bin game.bin 'p@x'\n"},
    {"ApplyPatch", "ApplyPatch 'p.ips@x' game.bin o.bin\n"},
    {"ApplyPatch target", "ApplyPatch p.ips game.bin 'o@x'\n"},
};

class NulInNameTest : public ::testing::TestWithParam<NulCase> {};

// A refusal is checked from several sides: the return value, the message, the Print that must not
// run, the unchanged files and the empty list of programs. The return value alone would also be 1
// for some unrelated error.
TEST_P(NulInNameTest, RefusesTheOperand) {
  const NulCase& c = GetParam();
  testing::MemoryPlatform platform("/mod");
  // The smallest IPS patch: the header directly followed by the end marker, with no records
  // between. It lets the ApplyPatch rows name a real patch, leaving the NUL as the only thing
  // wrong.
  const std::string ips = std::string("PATCH") + "EOF";
  // The conversion is applied after Print is appended, so it covers the whole batch text. The
  // appended line has no '@' and passes through unchanged.
  platform.AddFile("/mod/batch.txt", WithNul(c.Script + "Print 'after'\n"));
  platform.AddFile("/mod/game.bin", kGame);
  platform.AddFile("/mod/inject.txt", "StartSeg $0\nBYTE 1\nEndSeg\n");
  platform.AddFile("/mod/p.ips", ips);
  // A copy by value, taken after the last AddFile and before the run. Taken earlier it would lack
  // some files and the comparison would fail; as a reference it would compare the map with itself.
  std::map<std::string, std::string> before = platform.files;
  testing::TestFrontEnd front;
  Engine engine(front, platform);
  EXPECT_EQ(engine.RunBatchFile("batch.txt"), 1);
  EXPECT_NE(front.diagnostics.find("is followed by a NUL byte"), std::string::npos)
      << front.diagnostics;
  EXPECT_EQ(front.output.find("after"), std::string::npos) << front.output;
  // Comparing whole maps catches a file created under a shortened name, such as "c" from 'c@x', as
  // well as any existing file that was changed or removed.
  EXPECT_EQ(platform.files, before);
  EXPECT_TRUE(platform.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NulInNameTest, ::testing::ValuesIn(kNulCases),
                         testing::NameField());

// The names a misspelt word is matched to.
struct SpellingCase {
  const char* Word;
  // nullopt means that no suggestion is expected, which is different from an empty name.
  std::optional<std::string_view> Meant;
};

// Several names lie close together on purpose: WORD is one letter from DWORD, and GetPath shares
// its start with GetFile. The matcher has to choose the nearest and not merely the first that is
// near enough.
const std::string_view kKnown[] = {"GetPath", "GetFile", "LoadFile", "Extract", "Copy",
                                   "Print",   "BYTE",    "WORD",     "DWORD",   "String"};

// The edits allowed depend on the length of the name: "LdFile" lacks two of LoadFile's eight
// letters and is still matched, while "Cp" lacks two of Copy's four and is not. "GetFil" is one
// letter short of GetFile but four edits from GetPath, so GetFile is expected.
const SpellingCase kSpellingCases[] = {
    {"loadfile", "LoadFile"},  // capitals alone
    {"LOADFILE", "LoadFile"},
    {"LoadFiel", "LoadFile"},   // two letters swapped
    {"LodFile", "LoadFile"},    // one left out
    {"LoadFille", "LoadFile"},  // one put in
    {"LoudFile", "LoadFile"},   // one changed
    {"LdFile", "LoadFile"},     // two left out
    {"GetFil", "GetFile"},      // nearer to one than to another
    {"Cpy", "Copy"},
    {"Cp", std::nullopt},  // two edits, half of a short name
    {"WRD", "WORD"},
    {"word", "WORD"},
    {"Dword", "DWORD"},  // differing in capitals wins over one edit from WORD
    {"Prnit", "Print"},
    {"Bogus", std::nullopt},
    {"Segment", std::nullopt},
    {"", std::nullopt},
    {"LoadFile", std::nullopt},  // a known name is no misspelling
};

class SpellingTest : public ::testing::TestWithParam<SpellingCase> {};

// The known names are passed in by the caller, so this test uses its own short list and does not
// depend on which commands the engine has.
TEST_P(SpellingTest, FindsTheNameMeant) {
  const SpellingCase& c = GetParam();
  std::optional<std::string_view> meant = LikelyName(c.Word, kKnown);
  // The comparison is by content, not by address, and two empty optionals count as equal, so rows
  // with and without a suggestion share this line.
  EXPECT_EQ(meant, c.Meant);
}

// These rows have no Name field, so the word itself supplies the test name. Words in the table
// must therefore not repeat, though they may differ in capitals alone, as "loadfile" and
// "LOADFILE" do.
INSTANTIATE_TEST_SUITE_P(Cases, SpellingTest, ::testing::ValuesIn(kSpellingCases),
                         testing::RowName{
                             [](const SpellingCase& c) { return std::string(c.Word); }});

}  // namespace
}  // namespace varnoke
