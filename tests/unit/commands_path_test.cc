/*
 * Runs batch scripts made of the path commands and checks which folders they resolve, look up and
 * make. The table and the plain tests push script text through RunScript on an in-memory
 * Windows-style platform, so the BatchState with its GotBase, SrcBase, DestBase and BatchBase can
 * be read afterwards. The later fixture sends script files through Engine::RunBatchFile on the
 * real file system and checks the folders left on disk. In both, picker answers and existing
 * folders have to be set up before the script starts, because the commands use them as they run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/batch/batch.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "platform/native_platform.h"
#include "support/memory_platform.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

// A platform in the Windows path style, in memory: the folders looked up and made are
// recorded.
class WindowsPlatform : public testing::MemoryPlatform {
 public:
  // The starting working folder has to equal kCwd, since the expected paths in the table are
  // spelled out from it.
  WindowsPlatform() : MemoryPlatform("C:\\games\\mods", PathStyle::Windows) {}
  std::optional<std::string> ExistingFolder(const std::string& path) override {
    // Recorded before the lookup, so a folder that is missing still shows up: "WorkPath nowhere"
    // expects C:\games\mods\nowhere in the list although the move is ignored.
    changes.push_back(path);
    return MemoryPlatform::ExistingFolder(path);
  }
  Status MakeDirectory(const std::string& path, PlatformReason* why) override {
    // Recorded whatever the result, so making the same folder twice leaves two equal entries.
    made.push_back(path);
    return MemoryPlatform::MakeDirectory(path, why);
  }

  std::vector<std::string> changes;  // every folder the engine moved to, or tried to
  std::vector<std::string> made;     // every folder made, or tried
};

// Runs script text through the batch command table on one batch state, as the interpreter
// does, so that the bases can be looked at afterwards.
bool RunScript(Engine& engine, BatchState& batch, const std::string& text) {
  batch.BatchScript.Data.assign(text.begin(), text.end());
  // Comes after the text is in place, so that reading starts on the new script.
  StartReading(batch.BatchScript);
  for (;;) {
    // The end of input counts as success only here, where a command word is due. Each handler must
    // take its own operands from BatchScript, or the next round would read an operand as a
    // command.
    if (ScanToken(batch.BatchScript, batch.CommandWord) == TokenKind::EndOfInput) return true;
    CommandHandler handler = nullptr;
    for (const CommandEntry& entry : BatchCommands()) {
      // The search goes on after a match, so if two entries had the same name the later one would
      // be used.
      if (batch.CommandWord == entry.Name) handler = entry.Handler;
    }
    if (handler == nullptr) {
      // Marks the test as failed by itself. Returning false alone would let a row that expects a
      // stopped batch pass on a misspelt command.
      ADD_FAILURE() << "the test script uses an unknown command " << batch.CommandWord;
      return false;
    }
    if (Failed(handler(engine, batch))) {
      engine.EndFailure();  // its message, which the batch's place would follow
      return false;
    }
  }
}

// The rows fill these fields by position, so a new or moved field means changing every row.
struct CommandCase {
  const char* Name;
  std::string Script;
  std::vector<std::optional<std::string>> Picks;  // picker answers; nothing is a cancel
  // True opens the picker again and false gives up the batch. With the picks {cancel, E:\p} and
  // the answer {true}, GetPath ends with E:\p.
  std::vector<bool> OkAnswers;                    // answers to the abort question
  std::vector<std::string> Folders;               // folders there are besides the working one
  bool GoesOn;                                    // the script ran to its end
  // The bases as the script left them, also when it stopped early: a pick made before a later
  // prompt is given up stays in Got.
  std::string Got, Src, Dest;
  std::vector<std::string> Changes, Made;
  std::string Output;
};

const char kCwd[] = "C:\\games\\mods";

// GoogleTest finds this through the namespace of CommandCase and shows the row's name instead of
// the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.Name;
}

const CommandCase kCases[] = {
    {"SrcPath relative",
     "SrcPath data\n",
     {},
     {},
     {},
     true,
     "",
     "C:\\games\\mods\\data",
     "",
     {},
     {},
     ""},
    {"DestPath with a trailing separator",
     "DestPath C:\\out\\\n",
     {},
     {},
     {},
     true,
     "",
     "",
     "C:\\out\\",
     {},
     {},
     ""},
    {"SrcPath at a drive root", "SrcPath C:\\", {}, {}, {}, true, "", "C:\\", "", {}, {}, ""},
    {"SrcPath on another drive, lower case",
     "SrcPath d:\\tools",
     {},
     {},
     {},
     true,
     "",
     "D:\\tools",
     "",
     {},
     {},
     ""},
    {"SrcPath parent", "SrcPath ..\\x", {}, {}, {}, true, "", "C:\\games\\x", "", {}, {}, ""},
    {"SrcPath # and #dest take the picked folder",
     "GetPath Pick\nSrcPath #\nDestPath #dest\n",
     {"E:\\picked"},
     {},
     {},
     true,
     "E:\\picked",
     "E:\\picked",
     "E:\\picked",
     {},
     {},
     ""},
    {"SrcPath # before anything was picked",
     "SrcPath #",
     {},
     {},
     {},
     true,
     "",
     "C:\\games\\mods\\",
     "",
     {},
     {},
     ""},
    {"SrcPath # after GetFile takes the file as a folder",
     "GetFile Pick\nSrcPath #src",
     {"E:\\data\\game.bin"},
     {},
     {},
     true,
     "E:\\data\\game.bin",
     "E:\\data\\game.bin",
     "",
     {},
     {},
     ""},
    {"WorkPath moves what later folders are taken against",
     "SrcPath data\nWorkPath ..\nDestPath data\n",
     {},
     {},
     {},
     true,
     "",
     "C:\\games\\mods\\data",
     "C:\\games\\data",
     {"C:\\games\\mods\\.."},
     {},
     ""},
    {"WorkPath with a prefix",
     "SrcPath C:\\data\nWorkPath #src\\sub\nDestPath out",
     {},
     {},
     {"C:\\data\\sub"},
     true,
     "",
     "C:\\data",
     "C:\\data\\sub\\out",
     {"C:\\data\\sub"},
     {},
     ""},
    {"WorkPath has no default base",
     "SrcPath C:\\data\nDestPath C:\\out\nWorkPath sub",
     {},
     {},
     {},
     true,
     "",
     "C:\\data",
     "C:\\out",
     {"C:\\games\\mods\\sub"},
     {},
     ""},
    {"WorkPath to a missing folder is ignored",
     "WorkPath nowhere\nSrcPath x\nPrint on",
     {},
     {},
     {},
     true,
     "",
     "C:\\games\\mods\\x",
     "",
     {"C:\\games\\mods\\nowhere"},
     {},
     "on\n"},
    {"MakePath twice",
     "DestPath C:\\out\nMakePath new\nMakePath new\nPrint on",
     {},
     {},
     {},
     true,
     "",
     "",
     "C:\\out",
     {},
     {"C:\\out\\new", "C:\\out\\new"},
     "on\n"},
    {"MakePath at a root destination",
     "DestPath C:\\\nMakePath new",
     {},
     {},
     {},
     true,
     "",
     "",
     "C:\\",
     {},
     {"C:\\new"},
     ""},
    {"MakePath without a destination",
     "MakePath new",
     {},
     {},
     {},
     true,
     "",
     "",
     "",
     {},
     {"C:\\games\\mods\\new"},
     ""},
    {"MakePath absolute",
     "DestPath C:\\out\nMakePath D:\\abs",
     {},
     {},
     {},
     true,
     "",
     "",
     "C:\\out",
     {},
     {"D:\\abs"},
     ""},
    {"MakePath with each prefix",
     "GetPath Pick\nSrcPath C:\\data\nDestPath C:\\out\n"
     "MakePath #Got\\g\nMakePath #SRC\\s\nMakePath '#dest/d'\nMakePath #batch\\b\n",
     {"E:\\picked"},
     {},
     {},
     true,
     "E:\\picked",
     "C:\\data",
     "C:\\out",
     {},
     {"E:\\picked\\g", "C:\\data\\s", "C:\\out\\d", "C:\\games\\mods\\b"},
     ""},
    {"MakePath with an unknown prefix stops the batch",
     "MakePath #foo\\x\nPrint after",
     {},
     {},
     {},
     false,
     "",
     "",
     "",
     {},
     {},
     "Unknown path prefix in \"#foo\\x\" (use #got, #src, #dest or #batch)\n"},
    {"WorkPath with an unknown prefix stops the batch",
     "WorkPath #sources\nPrint after",
     {},
     {},
     {},
     false,
     "",
     "",
     "",
     {},
     {},
     "Unknown path prefix in \"#sources\" (use #got, #src, #dest or #batch)\n"},
    {"GetPath, cancel, OK, chosen",
     "GetPath 'Pick the folder'\nPrint on",
     {std::nullopt, "E:\\p"},
     {true},
     {},
     true,
     "E:\\p",
     "",
     "",
     {},
     {},
     "on\n"},
    {"GetPath, cancel, Cancel: stops without a message",
     "GetPath first\nGetPath second\nPrint after",
     {"E:\\first", std::nullopt},
     {false},
     {},
     false,
     "E:\\first",
     "",
     "",
     {},
     {},
     ""},
    {"GetFile, chosen",
     "GetFile Which\nPrint on",
     {"E:\\f.bin"},
     {},
     {},
     true,
     "E:\\f.bin",
     "",
     "",
     {},
     {},
     "on\n"},
    {"GetFile, cancel, Cancel",
     "GetFile Which\nPrint after",
     {std::nullopt},
     {false},
     {},
     false,
     "",
     "",
     "",
     {},
     {},
     ""},
    {"a prompt after a previous pick overwrites it",
     "GetPath a\nGetFile b",
     {"E:\\a", "E:\\b.bin"},
     {},
     {},
     true,
     "E:\\b.bin",
     "",
     "",
     {},
     {},
     ""},
};

// The leading :: is needed for GoogleTest names, because plain testing inside varnoke means the
// project's own helpers.
class CommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, SetsAndUsesTheBases) {
  const CommandCase& c = GetParam();
  testing::TestFrontEnd host;
  WindowsPlatform platform;
  host.picks.assign(c.Picks.begin(), c.Picks.end());
  host.ok_answers.assign(c.OkAnswers.begin(), c.OkAnswers.end());
  // Folders must exist before the script runs, or a WorkPath to them would be ignored and later
  // relative paths would resolve elsewhere.
  for (const std::string& folder : c.Folders) platform.AddFolder(folder);
  Engine engine(host, platform);
  BatchState batch;
  // This is what #batch stands for: "MakePath #batch\b" makes C:\games\mods\b.
  batch.BatchBase = kCwd;

  EXPECT_EQ(RunScript(engine, batch, c.Script), c.GoesOn) << c.Name;
  EXPECT_EQ(batch.GotBase, c.Got) << c.Name;
  EXPECT_EQ(batch.SrcBase, c.Src) << c.Name;
  EXPECT_EQ(batch.DestBase, c.Dest) << c.Name;
  // Holds for the WorkPath rows too: moving the working folder leaves the batch's own folder
  // alone.
  EXPECT_EQ(batch.BatchBase, kCwd) << c.Name;
  EXPECT_EQ(platform.changes, c.Changes) << c.Name;
  EXPECT_EQ(platform.made, c.Made) << c.Name;
  EXPECT_EQ(host.output, c.Output) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandTest, ::testing::ValuesIn(kCases), testing::NameField());

// The parameterized tests run under the suite name Table/CommandTest, so these plain tests can use
// CommandTest without sharing its fixture.
TEST(CommandTest, PromptShowsTheOperand) {
  testing::TestFrontEnd host;
  WindowsPlatform platform;
  host.picks = {"E:\\a", "E:\\b"};
  Engine engine(host, platform);
  BatchState batch;
  ASSERT_TRUE(RunScript(engine, batch, "GetPath 'Where is the game?'\nGetFile Data"));
  EXPECT_EQ(host.prompts, (std::vector<std::string>{"Where is the game?", "Data"}));
  // Both pickers open at the working folder; the second does not start from E:\a, which the first
  // one returned.
  EXPECT_EQ(host.opened_at, (std::vector<std::string>{kCwd, kCwd}));
}

// Every path command at the very end of the script, with its operand missing.
TEST(CommandTest, MissingOperandAtTheEndStopsTheBatch) {
  for (const char* command :
       {"GetPath", "GetFile", "SrcPath", "DestPath", "WorkPath", "MakePath"}) {
    testing::TestFrontEnd host;
    WindowsPlatform platform;
    // An answer is ready, so a picker opened by mistake would leave its mark in GotBase and in the
    // prompts.
    host.picks = {"E:\\never"};
    Engine engine(host, platform);
    BatchState batch;
    // Non-empty starting values make it visible if a failing command cleared or replaced a base.
    batch.SrcBase = "C:\\before";
    batch.DestBase = "C:\\before";
    // The script comment is skipped, so the command meets the end of input and does not take ";"
    // as its operand.
    EXPECT_FALSE(RunScript(engine, batch, std::string(command) + "\n  ; nothing follows\n"))
        << command;
    EXPECT_EQ(host.output, Format(msg::kMissingOperand, command)) << command;
    EXPECT_EQ(batch.SrcBase, "C:\\before") << command;
    EXPECT_EQ(batch.DestBase, "C:\\before") << command;
    EXPECT_EQ(batch.GotBase, "") << command;
    EXPECT_TRUE(host.prompts.empty()) << command;
    EXPECT_TRUE(platform.changes.empty()) << command;
    EXPECT_TRUE(platform.made.empty()) << command;
  }
}

TEST(CommandTest, LongFoldersAreKeptWhole) {
  testing::TestFrontEnd host;
  WindowsPlatform platform;
  Engine engine(host, platform);
  BatchState batch;
  // The folder has 303 characters, and joined with the 300 of the new name and a separator it
  // comes to 604, all of which must reach MakeDirectory.
  std::string folder = "C:\\" + std::string(300, 'f');
  ASSERT_TRUE(
      RunScript(engine, batch, "DestPath " + folder + "\nMakePath " + std::string(300, 'n')));
  EXPECT_EQ(batch.DestBase, folder);
  EXPECT_EQ(platform.made, (std::vector<std::string>{folder + "\\" + std::string(300, 'n')}));
}

// The same commands on the real file system of this machine. The process's own working
// directory never moves.
class PosixCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::filesystem::current_path(); }
  // WorkPath moves a working folder that the engine keeps for itself, so the process must still be
  // where SetUp found it, even after a failed test.
  void TearDown() override { EXPECT_EQ(std::filesystem::current_path(), saved_); }

  testing::TempDir dir_;
  testing::TestFrontEnd host_;
  NativePlatform platform_;
  std::filesystem::path saved_;
};

TEST_F(PosixCommandTest, MakePathTwiceMakesTheFolderOnce) {
  // The file is there so that the folder out exists: MakePath makes one level only and needs the
  // parent.
  dir_.Write("out/keep.txt", "x");
  dir_.Write("batch.txt",
             "DestPath out\nMakePath new\nMakePath new\nMakePath new\\inner\n"
             "MakePath missing\\inner\nPrint done\n");
  Engine engine(host_, platform_);
  EXPECT_EQ(engine.RunBatchFile(dir_ / "batch.txt"), 0);
  // Neither the repeated folder nor missing\inner, whose parent does not exist, stops the batch or
  // prints anything.
  EXPECT_EQ(host_.output, "done\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out/new"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out/new/inner"));
  EXPECT_FALSE(dir_.Exists("out/missing"));
  // A relative operand goes under DestBase, here out, and not beside the batch file.
  EXPECT_FALSE(dir_.Exists("new"));
}

TEST_F(PosixCommandTest, WorkPathParentChangesWhereFoldersAreTaken) {
  // SrcPath data is taken in mods, then WorkPath moves up one level, so DestPath data means the
  // outer data folder. Both data folders exist, so a wrong base would show as mods/data/made.
  dir_.Write("mods/batch.txt", "SrcPath data\nWorkPath ..\nDestPath data\nMakePath made\n");
  dir_.Write("data/keep.txt", "x");
  dir_.Write("mods/data/keep.txt", "x");
  Engine engine(host_, platform_);
  EXPECT_EQ(engine.RunBatchFile(dir_ / "mods/batch.txt"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data/made"));
  EXPECT_FALSE(dir_.Exists("mods/data/made"));
  // The normal end of the batch restores the working folder.
  EXPECT_EQ(engine.WorkingFolder(), saved_.string());
}

TEST_F(PosixCommandTest, BackslashesAndPrefixesWork) {
  dir_.Write("out/sub/keep.txt", "x");
  // The scripts use backslashes on this file system as well: out\sub becomes out/sub. #SRC\a then
  // gives out/sub/a, #dest/b gives out/b, and #Batch\c gives c beside the batch file, although
  // DestBase is set.
  dir_.Write("batch.txt",
             "SrcPath out\\sub\nDestPath out\nMakePath #SRC\\a\nMakePath '#dest/b'\n"
             "MakePath #Batch\\c\nWorkPath #src\nMakePath here\\d\n");
  Engine engine(host_, platform_);
  ASSERT_EQ(engine.RunBatchFile(dir_ / "batch.txt"), 0) << host_.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out/sub/a"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out/b"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "c"));
  // DestBase stays the default base of MakePath wherever the working directory went.
  EXPECT_FALSE(dir_.Exists("out/sub/here"));
  // The parent folder here does not exist, so nothing is made for here\d, and the batch still ends
  // with status 0.
  EXPECT_FALSE(dir_.Exists("out/here"));
}

TEST_F(PosixCommandTest, NestedBatchHasItsOwnBases) {
  dir_.Write("out/keep.txt", "x");
  // MakePath after comes behind RunBatch on purpose: it shows which DestBase the caller has once
  // the nested batch is done.
  dir_.Write("batch.txt", "DestPath out\nRunBatch sub\\nested.txt\nMakePath after\n");
  // The order matters: inner is made while the nested DestBase is still empty, and only then is it
  // set.
  dir_.Write("sub/nested.txt", "MakePath inner\nDestPath made\n");
  Engine engine(host_, platform_);
  ASSERT_EQ(engine.RunBatchFile(dir_ / "batch.txt"), 0) << host_.output;
  // Inside, DestBase starts empty: the folder lands in the nested batch's own folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "sub/inner"));
  EXPECT_FALSE(dir_.Exists("out/inner"));
  // The nested DestPath does not reach the caller.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out/after"));
  EXPECT_FALSE(dir_.Exists("sub/made/after"));
}

TEST_F(PosixCommandTest, PickedFolderBecomesTheGotBase) {
  dir_.Write("game/keep.txt", "x");
  // The first picker is cancelled, the OK answer opens it again, and the second returns game. One
  // cancel leads to one question, which the last check counts.
  host_.picks = {std::nullopt, dir_ / "game"};
  host_.ok_answers = {true};
  // After '#' SrcPath and DestPath ignore the rest: "#src\x" names the picked folder too.
  dir_.Write("batch.txt",
             "GetPath 'Game folder'\nMakePath #got\\saves\nSrcPath #\n"
             "DestPath #src\\x\nMakePath #DEST\\x\n");
  Engine engine(host_, platform_);
  ASSERT_EQ(engine.RunBatchFile(dir_ / "batch.txt"), 0) << host_.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "game/saves"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "game/x"));
  EXPECT_EQ(host_.questions.size(), 1u);
}

TEST_F(PosixCommandTest, GivingUpInAPickerEndsTheBatchWithStatusOne) {
  dir_.Write("batch.txt", "GetFile 'Which file?'\nMakePath never\n");
  host_.picks = {std::nullopt};
  host_.ok_answers = {false};
  Engine engine(host_, platform_);
  // Giving up yields status 1 but no message, and the MakePath after it is not reached.
  EXPECT_EQ(engine.RunBatchFile(dir_ / "batch.txt"), 1);
  EXPECT_EQ(host_.output, "");
  EXPECT_FALSE(dir_.Exists("never"));
}

}  // namespace
}  // namespace varnoke
