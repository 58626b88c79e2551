// The dry run: a batch runs as it would, its outputs go to a scratch folder only, folders and
// programs are listed and not made or run, and what it would have done is listed at the end.
#include "engine/dry_run_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "platform/native_platform.h"
#include "platform/scratch_folder.h"
#include "support/hooked_platform.h"
#include "support/memory_platform.h"
#include "support/mistake_case.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryPlatform;
using testing::MistakeCase;
using testing::TestFrontEnd;

// Takes the row by value and returns the changed copy, so a row in the table stays a plain braced
// list and still carries the dry run flag into RunMistake.
MistakeCase Dry(MistakeCase c) {
  c.DryRun = true;
  return c;
}

// Eight different letters, so an offset can be read off the expected bytes: Extract 2 4 skips A
// and B and gives CDEF, while Extract 6 4 finds just G and H and fills the two bytes past the end
// with \r. It has to stand above the cases, which copy it while they are initialised, since
// objects in one source file are initialised in the order of their definitions.
const std::string kGame = "ABCDEFGH";

// Each row runs as a dry run, with and without strict mode: /mod stays as it is, and the
// output's bytes are those the run would have written.
const MistakeCase kCases[] = {
    Dry({"a Copy reads what an Extract before it wrote",
         {{"batch.txt", "LoadFile game.bin\nExtract 2 4 part.bin\nCopy part.bin copy.bin\n"},
          {"game.bin", kGame}},
         "",
         0,
         0,
         "copy.bin",
         "CDEF"}),
    Dry({"an output written twice holds its last bytes",
         {{"batch.txt", "LoadFile game.bin\nExtract 0 4 part.bin\nExtract 4 2 part.bin\n"},
          {"game.bin", kGame},
          {"part.bin", "old"}},
         "",
         0,
         0,
         "part.bin",
         "EF"}),
    Dry({"a folder made by MakePath takes outputs",
         {{"batch.txt", "MakePath work\nLoadFile game.bin\nExtract 0 2 work\\a.bin\n"},
          {"game.bin", kGame}},
         "",
         0,
         0,
         "work/a.bin",
         "AB"}),
    Dry({"an output into a folder that is not there fails as it would",
         {{"batch.txt", "LoadFile game.bin\nExtract 0 2 work\\a.bin\n"}, {"game.bin", kGame}},
         "/mod/work/a.bin: there is no such file",
         1,
         1,
         "work/a.bin",
         std::nullopt}),
    Dry({"a file a skipped program would make is not there",
         {{"batch.txt", "Extern pack made.bin\nCopy made.bin copy.bin\n"}},
         "/mod/made.bin: there is no such file",
         1,
         1,
         "copy.bin",
         std::nullopt}),
    Dry({"a warning in strict mode puts nothing in place",
         {{"batch.txt", "LoadFile game.bin\nExtract 6 4 part.bin\n"}, {"game.bin", kGame}},
         "2 bytes lie past the end",
         0,
         1,
         "part.bin",
         std::string("GH\r\r", 4)}),
    Dry({"RunInject patches the loaded file it would replace",
         {{"batch.txt", "LoadFile game.bin\nLoadInject inject.txt\nRunInject game.bin\n"},
          {"game.bin", kGame},
          {"inject.txt", "StartSeg $2\nBYTE $31\nBYTE $32\nEndSeg\n"}},
         "",
         0,
         0,
         "game.bin",
         "AB12EFGH"}),
    Dry({"the loaded file's later reads see the injected image",
         {{"batch.txt",
           "LoadFile game.bin\nLoadInject inject.txt\nRunInject game.bin\nLoadFile "
           "game.bin\nExtract 0 4 "
           "head.bin\n"},
          {"game.bin", kGame},
          {"inject.txt", "StartSeg $2\nBYTE $31\nBYTE $32\nEndSeg\n"}},
         "",
         0,
         0,
         "head.bin",
         "AB12"}),
};

class DryRunCaseTest : public ::testing::TestWithParam<MistakeCase> {};

// A row expects what the whole batch would leave behind. In the inject rows $31 and $32 are the
// characters 1 and 2, put at offset 2, so ABCDEFGH becomes AB12EFGH; the second LoadFile of
// game.bin must then find that image, or head.bin would hold ABCD.
TEST_P(DryRunCaseTest, RunsAsItWouldAndWritesNothing) {
  testing::RunMistake(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, DryRunCaseTest, ::testing::ValuesIn(kCases), testing::NameField());

// The help lines of a front end's notes, in order.
std::vector<std::string> Notes(const TestFrontEnd& front) {
  std::vector<std::string> notes;
  for (const Diagnostic& d : front.records) {
    // A note without a What has no help line to compare and is passed over, as are records of
    // other levels.
    if (d.Level == Severity::Note && d.What) notes.push_back(RenderMessage(*d.What));
  }
  return notes;
}

// Repeats are folded in the list. MakePath work stands twice but gives one line, and work\a.bin,
// written with 4 bytes and later with 3, keeps the place of its first write and the size of its
// last. New or replace depends on what the folder held before the run: old.bin and game.bin were
// there, work\a.bin was not.
TEST(DryRunTest, ListsWhatTheRunWouldDoInOrder) {
  MemoryPlatform platform("/mod");
  platform.AddFolder("/scratch");
  platform.AddFile("/mod/game.bin", kGame);
  platform.AddFile("/mod/old.bin", "old");
  platform.AddFile("/mod/batch.txt",
                   "MakePath work\nMakePath work\nLoadFile game.bin\nExtract 0 4 work\\a.bin\n"
                   "Extract 0 2 old.bin\nExtern pack.exe work\\a.bin out.pak\n"
                   "Extract 0 3 work\\a.bin\nLoadInject inject.txt\nRunInject #batch\\game.bin\n");
  platform.AddFile("/mod/inject.txt", "StartSeg $0\nBYTE 1\nEndSeg\n");
  TestFrontEnd front;
  // The platforms are stacked: the engine talks to dry, and dry to the in-memory one, so the
  // checks on platform at the end show what got through.
  DryRunPlatform dry(platform, "/scratch");
  {
    // The engine's life ends with this block, before the report is made. The front end and dry
    // stand outside it because both are read afterwards.
    Engine engine(front, dry);
    // With Map on, RunInject also writes Report.txt and Report.svg, and both come in the list
    // before the injected image.
    engine.options().Map = true;
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0) << front.diagnostics;
  }
  // The run recorded into this same front end. Without clearing it, a note from the run itself
  // would be compared as a line of the report.
  front.records.clear();
  ReportDryRun(dry, front, "/mod");
  std::vector<std::string> report_and_map;
  // The sizes of the two reports depend on what the engine puts in them, so they are taken from
  // the list itself. The others follow from the script: 3 and 2 bytes from the last Extract into
  // each file, 8 for the whole image.
  std::vector<std::string> expected = {
      "would make the folder work",
      "would write work/a.bin, 3 bytes, new",
      "would replace old.bin, 2 bytes",
      "would run: pack.exe work\\a.bin out.pak",
      "would write Report.txt, " + std::to_string(dry.Actions()[4].Size) + " bytes, new",
      "would write Report.svg, " + std::to_string(dry.Actions()[5].Size) + " bytes, new",
      "would replace game.bin, 8 bytes",
  };
  EXPECT_EQ(Notes(front), expected);
  ASSERT_GE(dry.Actions().size(), 6u);
  EXPECT_EQ(dry.Actions()[4].Path, "/mod/Report.txt");
  EXPECT_GT(dry.Actions()[4].Size, 0u);
  // These ask the platform below, where the old bytes must still be, no report may have appeared
  // and the Extern must not have arrived as a command.
  EXPECT_EQ(platform.File("/mod/game.bin"), kGame);
  EXPECT_EQ(platform.File("/mod/old.bin"), "old");
  EXPECT_FALSE(platform.File("/mod/Report.txt"));
  EXPECT_TRUE(platform.commands.empty());
}

TEST(DryRunTest, ARunThatWouldDoNothingSaysSo) {
  MemoryPlatform platform("/mod");
  platform.AddFolder("/scratch");
  platform.AddFile("/mod/batch.txt", "Print hello\n");
  TestFrontEnd front;
  DryRunPlatform dry(platform, "/scratch");
  {
    Engine engine(front, dry);
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0);
  }
  ReportDryRun(dry, front, "/mod");
  // An empty list of actions still gives one line, so a run without effects can be told from a
  // report that is missing.
  EXPECT_EQ(Notes(front),
            std::vector<std::string>{"would write no file, make no folder and run no program"});
}

TEST(DryRunTest, PathsOutsideTheStartFolderAreListedInFull) {
  MemoryPlatform platform("/mod");
  platform.AddFolder("/scratch");
  platform.AddFolder("/elsewhere");
  platform.AddFile("/mod/game.bin", kGame);
  // Seen from /mod, ../elsewhere/./a.bin is /elsewhere/a.bin. The report shows that resolved path,
  // not the script's spelling, since no path relative to the start folder is used for a place
  // outside it.
  platform.AddFile("/mod/batch.txt", "LoadFile game.bin\nExtract 0 1 '../elsewhere/./a.bin'\n");
  TestFrontEnd front;
  DryRunPlatform dry(platform, "/scratch");
  {
    Engine engine(front, dry);
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0) << front.diagnostics;
  }
  ReportDryRun(dry, front, "/mod");
  EXPECT_EQ(Notes(front), std::vector<std::string>{"would write /elsewhere/a.bin, 1 bytes, new"});
}

TEST(DryRunTest, WindowsPathsAreOnePlaceWhateverTheirCapitals) {
  MemoryPlatform platform("C:\\mod", PathStyle::Windows);
  platform.AddFolder("C:\\scratch");
  platform.AddFile("C:\\mod\\game.bin", kGame);
  // MakePath names work and the Extract WORK, so the Extract works only if both count as one
  // folder. In the same way the Copy has to find the scratch bytes of WORK\a.bin under work\A.BIN.
  platform.AddFile("C:\\mod\\batch.txt",
                   "MakePath work\nLoadFile game.bin\nExtract 0 2 WORK\\a.bin\n"
                   "Copy work\\A.BIN work\\b.bin\n");
  TestFrontEnd front;
  DryRunPlatform dry(platform, "C:\\scratch");
  {
    Engine engine(front, dry);
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0) << front.diagnostics;
  }
  // The start folder is given in other capitals than the platform's C:\mod, and must still be cut
  // off the front of each path. The lines keep the capitals the script used for each output.
  ReportDryRun(dry, front, "c:\\MOD");
  EXPECT_EQ(Notes(front), (std::vector<std::string>{"would make the folder work",
                                                    "would write WORK\\a.bin, 2 bytes, new",
                                                    "would write work\\b.bin, 2 bytes, new"}));
  EXPECT_FALSE(platform.File("C:\\mod\\work\\b.bin"));
}

// Every write a dry run makes reaches the platform below as an output inside the scratch
// folder; nothing else that changes the disk gets there at all, whatever the script names.
class RecordingPlatform : public testing::HookedPlatform {
 public:
  explicit RecordingPlatform(Platform& inner) : HookedPlatform(inner) {}
  // Like the two overrides below, this records the request before passing it on, so a call that
  // then fails is seen as well.
  Status MakeDirectory(const std::string& path, PlatformReason* why) override {
    made.push_back(path);
    return HookedPlatform::MakeDirectory(path, why);
  }
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override {
    ran.push_back(command_line);
    return HookedPlatform::RunCommand(command_line, folder, capture, control);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, uint64_t size,
                                           PlatformReason* why) override {
    outputs.push_back(path);
    return HookedPlatform::CreateOutput(path, size, why);
  }
  std::vector<std::string> made, ran, outputs;
};

// The script aims at places outside /mod with absolute paths and with .. steps, and at the scratch
// folder itself. These folders exist in memory, so a write that slipped through would succeed and
// show up in the checks.
TEST(DryRunTest, WritesNothingOutsideTheScratchFolder) {
  MemoryPlatform memory("/mod");
  memory.AddFolder("/scratch");
  memory.AddFolder("/etc");
  memory.AddFile("/etc/passwd", "root");
  memory.AddFile("/mod/game.bin", std::string(64, 'x'));
  memory.AddFile("/mod/inject.txt", "StartSeg $0\nBYTE 1\nEndSeg\n");
  memory.AddFile(
      "/mod/batch.txt",
      "MakePath work\nMakePath '/etc/new'\nLoadFile game.bin\n"
      "Extract 0 8 work\\a.bin\nExtract 0 4 '/etc/passwd'\nExtract 0 4 '../../etc/x'\n"
      "Extract 0 4 '../scratch/1.out'\nExtract 0 4 '/scratch/2.out'\n"
      "Extract 0 16 sw.bin Swap16\nCopy game.bin '/etc/copy.bin'\n"
      "Extern rm '-rf' '/'\nLoadInject inject.txt\nRunInject game.bin\n"
      "RunInject '/etc/image.bin'\nMakePatch game.bin work\\a.bin '/etc/p.ips'\n"
      "MakePatch game.bin work\\a.bin p.bps\nApplyPatch p.bps game.bin '/etc/applied.bin'\n");
  // Copied after the last AddFile and before the run, so every later difference comes from the
  // run.
  std::map<std::string, std::string> files_before = memory.files;
  RecordingPlatform recorder(memory);
  TestFrontEnd front;
  // The recorder sits between dry and the memory platform and therefore sees what dry passes down,
  // not what the engine asks for.
  DryRunPlatform dry(recorder, "/scratch");
  {
    Engine engine(front, dry);
    engine.options().Map = true;
    EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0) << front.diagnostics;
  }
  EXPECT_TRUE(recorder.made.empty());
  EXPECT_TRUE(recorder.ran.empty());
  // The script has twelve outputs: six from Extract, one from Copy, two from RunInject, two from
  // MakePatch and one from ApplyPatch. Map adds the two reports, which makes 14. It is a lower
  // bound because writing one file again may create another output.
  ASSERT_GE(recorder.outputs.size(), 14u) << front.diagnostics;
  std::set<std::string> scratch_files;
  for (const std::string& path : recorder.outputs) {
    // Finding the prefix at position 0 means the path starts with it. That alone would let
    // /scratch/../etc/x pass, which is why .. is ruled out as well.
    EXPECT_EQ(path.rfind("/scratch/", 0), 0u) << path;
    EXPECT_EQ(path.find(".."), std::string::npos) << path;
  }
  for (const auto& [path, bytes] : memory.files) {
    if (path.rfind("/scratch/", 0) == 0) {
      scratch_files.insert(path);
      continue;
    }
    EXPECT_EQ(files_before.count(path), 1u) << path << " was made";
    // EXPECT does not stop the test, and operator[] on a missing key would insert an empty entry,
    // so the bytes are compared only for a file that was there before.
    if (files_before.count(path) != 0) {
      EXPECT_EQ(files_before[path], bytes) << path;
    }
  }
  // Names in the scratch folder that the script wrote are outputs like any other; each
  // file the run would write has one scratch file.
  std::vector<std::string> listed;
  // Folders and programs are in the same list and have no scratch file, so they are left out of
  // the count. Normal brings ../scratch/1.out and the like to one spelling before the search.
  for (const DryRunPlatform::Action& action : dry.Actions()) {
    if (action.What == DryRunPlatform::Action::WriteFile)
      listed.push_back(memory.Normal(action.Path));
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), "/scratch/1.out"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "/etc/passwd"), listed.end());
  // A scratch file left over from an earlier write of the same output, or an output sharing
  // another's scratch file, would make the two counts differ.
  EXPECT_EQ(scratch_files.size(), listed.size());
}

TEST(DryRunTest, TheScratchFolderGoesWithEverythingInIt) {
  // Kept outside the block, since the path is needed once the ScratchFolder that gave it has been
  // destroyed.
  std::string path;
  testing::TempDir outside;
  outside.Write("keep.bin", "kept");
  {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Made()) << ReasonText(scratch.Why());
    path = scratch.Path();
    std::filesystem::create_directories(std::filesystem::path(path) / "sub");
    // The unnamed stream closes at the end of the statement, so the file is complete and no longer
    // open when the folder is removed.
    std::ofstream(std::filesystem::path(path) / "sub" / "a.bin") << "a";
    std::ofstream(std::filesystem::path(path) / "b.bin") << "b";
    // Some systems refuse to make symbolic links without special rights. The error is dropped, and
    // the test then still covers the nested folder and the files.
    std::error_code ignored;
    // A link to a folder outside: removed, never followed.
    std::filesystem::create_directory_symlink(std::filesystem::path(outside.path()),
                                              std::filesystem::path(path) / "link", ignored);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path)));
  EXPECT_EQ(outside.Read("keep.bin"), "kept");
}

// The example's mod cycle, on the real disk: the dry run changes nothing in its folder, and
// lists exactly the files and folders the real run then writes.
struct Entry {
  bool Folder;
  std::string Bytes;
  std::filesystem::file_time_type Time;
  // Compares kind, bytes and time together, so a file rewritten with the same bytes can still be
  // told by its time. Bytes stays empty for a folder.
  bool operator==(const Entry&) const = default;
};

std::map<std::string, Entry> Listing(const std::string& root) {
  std::map<std::string, Entry> entries;
  std::filesystem::path base = std::filesystem::path(root);
  // The iterator gives what lies below the root but not the root itself, so the root's own time,
  // which changes when a report is added to it, does not count.
  for (const auto& item : std::filesystem::recursive_directory_iterator(base)) {
    Entry entry{item.is_directory(), "", item.last_write_time()};
    if (!entry.Folder) {
      std::ifstream in(item.path(), std::ios::binary);
      entry.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Keys are relative and use forward slashes on every system, the form the test also gives the
    // listed paths.
    entries[item.path().lexically_relative(base).generic_string()] = entry;
  }
  return entries;
}

TEST(DryRunTest, TheExampleCycleWritesNothingAndListsWhatTheRunWrites) {
  std::filesystem::path examples = std::filesystem::path(VARNOKE_EXAMPLES_DIR);
  if (!std::filesystem::is_directory(examples)) GTEST_SKIP() << "no examples folder here";
  // Both runs work in a copy, so the real run leaves the examples themselves as they are.
  testing::TempDir folder;
  std::filesystem::copy(examples, std::filesystem::path(folder.path()),
                        std::filesystem::copy_options::recursive);
  folder.Write("batch.txt",
               "RunBatch split.txt\nCopy edits\\prices.bin work\\prices.bin\n"
               "RunBatch inject.txt\nRunBatch patch.txt\n");
  // Taken after batch.txt is written, so that file does not count as something the run made.
  std::map<std::string, Entry> before = Listing(folder.path());

  NativePlatform native;
  std::set<std::string> listed;
  {
    // Declared before dry and the engine, so it is destroyed after them, and the scratch files are
    // gone before the real run starts.
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Made());
    DryRunPlatform dry(native, scratch.Path());
    TestFrontEnd front;
    Engine engine(front, dry);
    engine.options().Map = true;
    EXPECT_EQ(engine.RunBatchFile(folder / "batch.txt"), 0) << front.diagnostics;
    EXPECT_EQ(front.diagnostics, "");
    for (const DryRunPlatform::Action& action : dry.Actions()) {
      // A program's effects could not be foretold in the list, so comparing it with the real run
      // makes sense only when no program is asked for.
      ASSERT_NE(action.What, DryRunPlatform::Action::RunProgram);
      std::filesystem::path path = std::filesystem::path(action.Path).lexically_normal();
      listed.insert(path.lexically_relative(std::filesystem::path(folder.path())).generic_string());
    }
  }
  EXPECT_EQ(Listing(folder.path()), before);

  // A new engine and front end keep anything the dry run remembered out of the real run. The
  // folder is unchanged, so both start from the same files.
  TestFrontEnd front;
  Engine engine(front, native);
  engine.options().Map = true;
  EXPECT_EQ(engine.RunBatchFile(folder / "batch.txt"), 0) << front.diagnostics;
  std::set<std::string> written;
  for (const auto& [name, entry] : Listing(folder.path())) {
    auto old = before.find(name);
    // An entry counts as written when it is new or when its bytes or time differ from before.
    if (old == before.end() || !(old->second == entry)) written.insert(name);
  }
  EXPECT_EQ(listed, written);
  // Two empty sets would also be equal; this shows that the cycle really got as far as its output.
  EXPECT_EQ(written.count("out/demo.bin"), 1u);
}

}  // namespace
}  // namespace varnoke
