// The window's commands beside Run Batch, without a window: the patch commands and dropped
// files, the dry run and Run Again, the settings file, the log, and opening what a run wrote,
// a path in the pane or an error's script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/messages.h"
#include "engine/output.h"
#include "fake_window.h"
#include "gui/diagnostic_rows.h"
#include "gui/line_paths.h"
#include "gui/session.h"
#include "gui/settings.h"
#include "gui/tracking_platform.h"
#include "platform/native_platform.h"
#include "scratch_folder.h"

namespace varnoke::gui {
namespace {

using testing::FakeWindow;
using testing::ScratchFolder;
using testing::TaskQueue;

const std::string kOriginal = "The original file's bytes, long enough to be patched well.";
const std::string kModified = "The modified file's bytes, long enough to be patched well!!";

std::string PatchMessage(const char* format, const std::string& value) {
  return std::string(msg::kPatchResultCaption) + "|" + Format(format, value.c_str());
}

// A path as this system's engine spells it once it has taken it in: with its own separators.
std::string SystemSpelling(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

class SessionCommandsTest : public ::testing::Test {
 protected:
  void RunToIdle() {
    ASSERT_TRUE(queue.RunUntil([&] { return session.State() == RunState::Idle; }))
        << "the work did not end; pane: " << window.text;
  }
  // The original and the modified file, and a patch made of them at name.
  std::string MakePatch(const std::string& name) {
    std::string original = folder.Write("original.bin", kOriginal);
    std::string modified = folder.Write("modified.bin", kModified);
    EXPECT_TRUE(session.StartMakePatch(original, modified, folder.path() + "/" + name));
    RunToIdle();
    window.messages.clear();
    return folder.path() + "/" + name;
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(folder.path() + "/" + name);
  }

  ScratchFolder folder;
  TaskQueue queue;
  FakeWindow window;
  NativePlatform platform;
  Session session{window, platform, queue.MakePoster()};
};

// Create Patch asks for the original, the modified file and where to save it; Apply Patch for
// the patch and the original, and writes the patched file beside the original under the patch's
// name. The ending chooses the format: a BPS patch's checks are told, an IPS patch has none.
TEST_F(SessionCommandsTest, CreateThenApplyAPatchOfEachFormat) {
  struct Case {
    std::string saved_as;
    std::string written;
    const char* applied;
  };
  const Case cases[] = {{"hard.bps", "hard.bps", msg::kPatchAppliedBps},
                        {"easy.ips", "easy.ips", msg::kPatchAppliedIps},
                        {"plain", "plain.bps", msg::kPatchAppliedBps},
                        {"LOUD.IPS", "LOUD.IPS", msg::kPatchAppliedIps}};
  std::filesystem::create_directory(folder.path() + "/roms");
  std::string original = folder.Write("roms/game.gba", kOriginal);
  std::string modified = folder.Write("modified.gba", kModified);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved_as);
    window.asked.clear();
    window.messages.clear();
    window.files = {original, modified};
    window.save_files = {folder.path() + "/" + c.saved_as};
    session.CreatePatchCommand();
    RunToIdle();
    EXPECT_EQ(window.asked,
              (std::vector<std::string>{std::string("file:") + msg::kPatchOriginalTitle,
                                        std::string("file:") + msg::kPatchModifiedTitle,
                                        std::string("save:") + msg::kPatchSaveTitle}));
    ASSERT_EQ(window.last_filter.size(), 2u);
    EXPECT_EQ(window.last_filter[0].Pattern, "*.bps");
    EXPECT_EQ(window.last_filter[1].Pattern, "*.ips");
    std::string patch = folder.path() + "/" + c.written;
    EXPECT_EQ(window.messages, (std::vector<std::string>{PatchMessage(msg::kPatchMade, patch)}));

    window.asked.clear();
    window.messages.clear();
    window.files = {patch, original};
    session.ApplyPatchCommand();
    RunToIdle();
    EXPECT_EQ(window.asked,
              (std::vector<std::string>{std::string("file:") + msg::kPatchFileTitle,
                                        std::string("file:") + msg::kPatchOriginalTitle}));
    std::string stem = c.written.substr(0, c.written.rfind('.'));
    std::string patched = folder.path() + "/roms/" + stem + ".gba";
    EXPECT_EQ(folder.Read("roms/" + stem + ".gba"), kModified);
    EXPECT_EQ(window.messages, (std::vector<std::string>{PatchMessage(c.applied, patched)}));
    // The same words stay in the pane, for the log.
    EXPECT_NE(window.text.find(Format(c.applied, patched.c_str())), std::string::npos);
  }
}

TEST_F(SessionCommandsTest, ThePatchDialogOffersPatchesFirstThenAllFiles) {
  window.files = {std::nullopt};
  session.ApplyPatchCommand();
  ASSERT_EQ(window.last_filter.size(), 2u);
  EXPECT_EQ(window.last_filter[0].Display, msg::kPatchFilesDisplay);
  EXPECT_EQ(window.last_filter[0].Pattern, msg::kPatchFilesPattern);
  EXPECT_EQ(window.last_filter[1].Pattern, msg::kAllFilesPattern);
}

// A damaged BPS patch fails its checks before anything is written: the box tells the failure's
// first line, and neither the patched file nor a trace of it is left.
TEST_F(SessionCommandsTest, ADamagedPatchIsRefusedWithNothingWritten) {
  std::string patch = MakePatch("hard.bps");
  std::string bytes = folder.Read("hard.bps");
  bytes[bytes.size() / 2] ^= 0x5A;
  folder.Write("hard.bps", bytes);
  auto before = std::distance(std::filesystem::directory_iterator(folder.path()),
                              std::filesystem::directory_iterator());
  ASSERT_TRUE(session.StartApplyPatch(patch, folder.path() + "/original.bin"));
  RunToIdle();
  EXPECT_FALSE(Exists("hard.bin"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            before);
  ASSERT_EQ(window.messages.size(), 1u);
  std::string prefix =
      std::string(msg::kPatchResultCaption) + "|" + Format(msg::kPatchNotApplied, "");
  EXPECT_EQ(window.messages[0].rfind(prefix, 0), 0u) << window.messages[0];
  std::string first_line = window.messages[0].substr(prefix.size());
  EXPECT_FALSE(first_line.empty());
  EXPECT_EQ(first_line.find('\n'), std::string::npos);
  EXPECT_NE(window.text.find(first_line), std::string::npos) << window.text;
  EXPECT_EQ(folder.Read("original.bin"), kOriginal);
}

// "game.bps" applied to "game.bin" would be written over the original: refused.
TEST_F(SessionCommandsTest, APatchIsNeverWrittenOverTheFileItIsMadeFrom) {
  std::string patch = MakePatch("original.bps");
  ASSERT_TRUE(session.StartApplyPatch(patch, folder.path() + "/original.bin"));
  RunToIdle();
  EXPECT_EQ(folder.Read("original.bin"), kOriginal);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_NE(window.messages[0].find("won't write"), std::string::npos) << window.messages[0];

  window.messages.clear();
  std::string original = folder.path() + "/original.bin";
  ASSERT_TRUE(session.StartMakePatch(original, folder.path() + "/modified.bin", original));
  RunToIdle();
  // The name gets no ending of its own: ".bps" is added, and the original stays.
  EXPECT_EQ(folder.Read("original.bin"), kOriginal);
  EXPECT_TRUE(Exists("original.bin.bps"));
}

TEST_F(SessionCommandsTest, ACancelledDialogDoesNothing) {
  std::string original = folder.Write("original.bin", kOriginal);
  std::string modified = folder.Write("modified.bin", kModified);
  folder.Write("hard.bps", "BPS1");
  struct Case {
    const char* name;
    std::function<void(Session&)> command;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::string>> save_files;
  };
  std::string patch = folder.path() + "/hard.bps";
  const Case cases[] = {
      {"apply: no patch", [](Session& s) { s.ApplyPatchCommand(); }, {std::nullopt}, {}},
      {"apply: no original", [](Session& s) { s.ApplyPatchCommand(); }, {patch, std::nullopt}, {}},
      {"create: no original", [](Session& s) { s.CreatePatchCommand(); }, {std::nullopt}, {}},
      {"create: no modified",
       [](Session& s) { s.CreatePatchCommand(); },
       {original, std::nullopt},
       {}},
      {"create: not saved",
       [](Session& s) { s.CreatePatchCommand(); },
       {original, modified},
       {std::nullopt}},
      {"dry run", [](Session& s) { s.DryRunCommand(); }, {std::nullopt}, {}},
      {"save log", [](Session& s) { s.SaveLogCommand(); }, {}, {std::nullopt}},
      {"dropped patch", [&](Session& s) { s.DropFiles({patch}); }, {std::nullopt}, {}},
  };
  auto files_before = std::distance(std::filesystem::directory_iterator(folder.path()),
                                    std::filesystem::directory_iterator());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.files = c.files;
    window.save_files = c.save_files;
    c.command(session);
    queue.RunPending();
    EXPECT_TRUE(window.files.empty());  // every dialog scripted was shown
    EXPECT_TRUE(window.save_files.empty());
    EXPECT_TRUE(window.states.empty());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.text, "");
    EXPECT_EQ(session.State(), RunState::Idle);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            files_before);
}

// A patch dropped alone asks for its original; a patch dropped with another file applies to it
// (in either order); anything else runs the first file as a batch.
TEST_F(SessionCommandsTest, DroppedFiles) {
  std::string patch = MakePatch("hard.bps");
  std::string original = folder.path() + "/original.bin";
  window.files = {original};
  ASSERT_TRUE(session.DropFiles({patch}));
  RunToIdle();
  EXPECT_EQ(window.asked.back(), std::string("file:") + msg::kPatchOriginalTitle);
  EXPECT_EQ(window.last_folder, folder.path());
  EXPECT_EQ(folder.Read("hard.bin"), kModified);

  std::filesystem::remove(folder.path() + "/hard.bin");
  window.asked.clear();
  ASSERT_TRUE(session.DropFiles({original, patch}));
  RunToIdle();
  EXPECT_TRUE(window.asked.empty());
  EXPECT_EQ(folder.Read("hard.bin"), kModified);

  std::string batch = folder.Write("b.txt", "Print 'dropped'\n");
  window.text.clear();
  ASSERT_TRUE(session.DropFiles({batch, original}));
  RunToIdle();
  EXPECT_EQ(window.text, "Start Batch!\ndropped\n\nEnd Batch!\n");
  EXPECT_FALSE(session.DropFiles({}));
}

// The dry run runs the batch as it would run and lists what it would have written, writing
// nothing; Run Again runs it again as a dry run, and a batch run after it again as a batch.
TEST_F(SessionCommandsTest, DryRunWritesNothingAndRunAgainRepeatsHowItRan) {
  folder.Write("a.bin", "DATA");
  std::string batch = folder.Write("b.txt", "Copy a.bin b.bin\nPrint 'copied'\n");
  session.RunAgainCommand();  // nothing run yet: nothing to run again
  EXPECT_TRUE(window.states.empty());
  window.files = {batch};
  session.DryRunCommand();
  RunToIdle();
  EXPECT_EQ(window.asked, (std::vector<std::string>{std::string("file:") + msg::kDryRunTitle}));
  EXPECT_FALSE(Exists("b.bin"));
  std::string listed =
      Format(msg::kDryRunWouldWrite, SystemSpelling(folder.path() + "/b.bin").c_str(), 4ull);
  EXPECT_EQ(window.text.rfind("Start Batch!\ncopied\n", 0), 0u) << window.text;
  EXPECT_NE(window.text.find(listed), std::string::npos) << window.text;
  EXPECT_EQ(window.text.substr(window.text.size() - 12), "\nEnd Batch!\n");
  EXPECT_EQ(window.recent, (std::vector<std::string>{batch}));
  EXPECT_FALSE(window.offers.back().OpenOutputFolder);  // a dry run writes no file

  window.text.clear();
  session.RunAgainCommand();
  RunToIdle();
  EXPECT_NE(window.text.find(listed), std::string::npos) << window.text;
  EXPECT_FALSE(Exists("b.bin"));

  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  std::filesystem::remove(folder.path() + "/b.bin");
  window.text.clear();
  session.RunAgainCommand();
  RunToIdle();
  EXPECT_EQ(folder.Read("b.bin"), "DATA");
  EXPECT_EQ(window.text, "Start Batch!\ncopied\n\nEnd Batch!\n");
}

// A batch's own outputs are tracked too: after an inject run, Open Report opens the Report.txt
// it wrote and Open Output Folder the folder of its last file.
TEST_F(SessionCommandsTest, ABatchRunOffersItsReportAndOutputFolder) {
  std::filesystem::create_directory(folder.path() + "/out");
  folder.Write("image.bin", std::string(64, '\0'));
  folder.Write("inject.txt", "StartSeg $10\nBYTE 1\nEndSeg\n");
  std::string batch = folder.Write(
      "b.txt", "LoadFile image.bin\nLoadInject inject.txt\nRunInject 'out/patched.bin'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  ASSERT_TRUE(Exists("out/patched.bin")) << window.text;
  ASSERT_FALSE(window.offers.empty());
  EXPECT_TRUE(window.offers.back().OpenOutputFolder);
  EXPECT_TRUE(window.offers.back().OpenReport);
  session.OpenReportCommand();
  ASSERT_EQ(window.opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(window.opened[0]).filename(), "Report.txt");
  EXPECT_TRUE(std::filesystem::exists(window.opened[0]));
  window.opened.clear();
  session.OpenOutputFolderCommand();
  ASSERT_EQ(window.opened.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(window.opened[0])) << window.opened[0];
}

// After a patch is written, Open Output Folder opens its folder; no report was written, so
// Open Report opens nothing. A new run that writes nothing offers neither.
TEST_F(SessionCommandsTest, OpenOutputFolderOpensTheFolderOfTheLastFileWritten) {
  std::filesystem::create_directory(folder.path() + "/out");
  std::string patch = MakePatch("hard.bps");
  ASSERT_TRUE(session.StartApplyPatch(patch, folder.Write("out/game.bin", kOriginal)));
  RunToIdle();
  ASSERT_FALSE(window.offers.empty());
  EXPECT_TRUE(window.offers.back().OpenOutputFolder);
  EXPECT_FALSE(window.offers.back().OpenReport);
  EXPECT_TRUE(window.offers.back().RunAgain == false);  // no batch run yet
  session.OpenOutputFolderCommand();
  session.OpenReportCommand();
  EXPECT_EQ(window.opened, (std::vector<std::string>{folder.path() + "/out"}));

  window.opens = false;
  window.messages.clear();
  session.OpenOutputFolderCommand();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], std::string(msg::kOpenFailedCaption) + "|" +
                                    Format(msg::kOpenFailed, (folder.path() + "/out").c_str()));

  ASSERT_TRUE(session.StartApplyPatch(folder.path() + "/missing.bps", folder.path() + "/x.bin"));
  RunToIdle();
  EXPECT_FALSE(window.offers.back().OpenOutputFolder);
  window.opened.clear();
  session.OpenOutputFolderCommand();
  EXPECT_TRUE(window.opened.empty());
}

TEST(TrackingPlatformTest, RemembersTheLastFileAndTheLastReportPutInPlace) {
  ScratchFolder folder;
  NativePlatform native;
  TrackingPlatform tracked(native);
  auto write = [&](const std::string& name, bool commit) {
    std::unique_ptr<OutputFile> out = tracked.CreateOutput(folder.path() + "/" + name);
    ASSERT_NE(out, nullptr);
    const uint8_t byte = 'x';
    ASSERT_FALSE(Failed(out->Write(std::span(&byte, 1))));
    if (commit) {
      ASSERT_FALSE(Failed(out->Commit()));
    }
  };
  EXPECT_FALSE(tracked.LastWritten());
  write("Report.txt", true);
  write("image.bin", true);
  write("dropped.bin", false);  // never put in place
  write("report.txt", true);    // the report's name only where capitals are not told apart
  EXPECT_EQ(tracked.LastWritten(), folder.path() + "/report.txt");
#ifdef _WIN32
  EXPECT_EQ(tracked.LastReport(), folder.path() + "/report.txt");  // the same file
#else
  EXPECT_EQ(tracked.LastReport(), folder.path() + "/Report.txt");
#endif
  tracked.Forget();
  EXPECT_FALSE(tracked.LastWritten());
  EXPECT_FALSE(tracked.LastReport());
}

TEST(TrackingPlatformTest, FolderOfAPath) {
  struct Case {
    std::string path;
    PathStyle style;
    std::string folder;
  };
  const Case cases[] = {
      {"/a/b/c.txt", PathStyle::Posix, "/a/b"},      {"/c.txt", PathStyle::Posix, "/"},
      {"C:\\x\\y.bin", PathStyle::Windows, "C:\\x"}, {"C:\\y.bin", PathStyle::Windows, "C:\\"},
      {"C:/a/y.bin", PathStyle::Windows, "C:/a"},    {"name", PathStyle::Posix, "name"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path, c.style), c.folder) << c.path;
}

// The settings file: the recent files come back after a restart, the editor and unknown keys
// are kept, and it is written again after each run, its folder made when missing.
TEST_F(SessionCommandsTest, SettingsRoundTrip) {
  std::string path = folder.path() + "/config/deeper/VarnokeG.conf";
  session.UseSettings(path);  // missing: an empty one
  EXPECT_TRUE(window.recent.empty());
  std::string first = folder.Write("first.txt", "Print 'one'\n");
  std::string second = folder.Write("second.txt", "Print 'two'\n");
  ASSERT_TRUE(session.StartBatch(first));
  RunToIdle();
  ASSERT_TRUE(session.StartBatch(second));
  RunToIdle();
  EXPECT_EQ(folder.Read("config/deeper/VarnokeG.conf"),
            "recent=" + second + "\nrecent=" + first + "\n");

  // A newer window's key and the editor survive the next write.
  folder.Write("config/deeper/VarnokeG.conf",
               "recent=" + second + "\r\nfuture=kept as it is\neditor=ed +{line} {file}\n");
  {
    TaskQueue other_queue;
    FakeWindow other_window;
    Session restarted(other_window, platform, other_queue.MakePoster());
    restarted.UseSettings(path);
    EXPECT_EQ(other_window.recent, (std::vector<std::string>{second}));
    EXPECT_EQ(restarted.Recent().Paths(), (std::vector<std::string>{second}));
    ASSERT_TRUE(restarted.StartBatch(first));
    ASSERT_TRUE(other_queue.RunUntil([&] { return restarted.State() == RunState::Idle; }));
  }
  EXPECT_EQ(folder.Read("config/deeper/VarnokeG.conf"),
            "recent=" + first + "\nrecent=" + second +
                "\neditor=ed +{line} {file}\nfuture=kept as it is\n");
}

TEST_F(SessionCommandsTest, ADamagedOrUnreadableSettingsFileIsAnEmptyOne) {
  // Bytes of no text: what makes sense is read, the rest kept.
  folder.Write("damaged.conf", std::string("\xff\x00recent\n=x\r\nrecent=/valid.txt\nrecent", 37));
  session.UseSettings(folder.path() + "/damaged.conf");
  EXPECT_EQ(window.recent, (std::vector<std::string>{"/valid.txt"}));
  // A folder where the file should be: nothing read, and the failure to write it is told once.
  std::filesystem::create_directory(folder.path() + "/VarnokeG.conf");
  session.UseSettings(folder.path() + "/VarnokeG.conf");
  EXPECT_TRUE(window.recent.empty());
  std::string batch = folder.Write("b.txt", "Print 'x'\n");
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(session.StartBatch(batch));
    RunToIdle();
  }
  std::string told =
      Format(msg::kSettingsNotWritten, (folder.path() + "/VarnokeG.conf").c_str(), "");
  told = told.substr(0, told.find(": \n"));
  size_t at = window.diagnostics.find(told);
  ASSERT_NE(at, std::string::npos) << window.diagnostics;
  EXPECT_EQ(window.diagnostics.find(told, at + 1), std::string::npos) << "told once";
  EXPECT_EQ(window.recent, (std::vector<std::string>{batch}));
}

TEST(SettingsTest, ParsesWhatItCanAndKeepsTheRest) {
  struct Case {
    std::string text;
    Settings settings;
  };
  const Case cases[] = {
      {"", {}},
      {"recent=/a\nrecent=/b\n", {{"/a", "/b"}, "", {}}},
      {"recent=/a\r\nrecent=\r\nrecent=/a\n\n  \nrecent=/c", {{"/a", "/c"}, "", {}}},
      {"editor=code -g {file}:{line}\n", {{}, "code -g {file}:{line}", {}}},
      {"no equals sign\n=\nRecent=/x\nwindow=3=4\n",
       {{}, "", {"no equals sign", "=", "Recent=/x", "window=3=4"}}},
      {std::string("recent=/a\0b\n\xff\xfe=\x01\n", 16),
       {{std::string("/a\0b", 4)}, "", {"\xff\xfe=\x01"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSettings(c.text), c.settings) << c.text;
    EXPECT_EQ(ParseSettings(SettingsText(c.settings)), c.settings) << c.text;
  }
}

TEST(SettingsTest, FilePathInTheConfigurationFolder) {
  EXPECT_EQ(SettingsFilePath("/home/u/.config/Varnoke", PathStyle::Posix),
            "/home/u/.config/Varnoke/VarnokeG.conf");
  EXPECT_EQ(SettingsFilePath("C:\\Users\\u\\AppData\\Roaming", PathStyle::Windows),
            "C:\\Users\\u\\AppData\\Roaming\\Varnoke\\VarnokeG.ini");
  EXPECT_EQ(SettingsFilePath("C:\\", PathStyle::Windows), "C:\\Varnoke\\VarnokeG.ini");
}

TEST(SettingsTest, EditorArguments) {
  using Arguments = std::optional<std::vector<std::string>>;
  struct Case {
    std::string command;
    Arguments arguments;
  };
  const std::string file = "/my scripts/split.txt";
  const Case cases[] = {
      {"gedit +{line} {file}", Arguments({"gedit", "+12", file})},
      {"code -g {file}:{line}", Arguments({"code", "-g", file + ":12"})},
      {"\"C:\\Program Files\\Ed\\ed.exe\"  -n{line}",
       Arguments({"C:\\Program Files\\Ed\\ed.exe", "-n12", file})},
      {"kate \"--line\" {line} \"\"", Arguments({"kate", "--line", "12", "", file})},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\"\" {file}", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditorArguments(c.command, file, 12), c.arguments) << c.command;
  // A file whose name holds a placeholder is not read again.
  EXPECT_EQ(EditorArguments("ed {file}", "/x/{line}.txt", 3), Arguments({"ed", "/x/{line}.txt"}));
}

TEST_F(SessionCommandsTest, SaveLogWritesTheLogOrTellsWhyNot) {
  std::string batch = folder.Write("b.txt", "Print 'logged'\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  window.save_files = {folder.path() + "/run.log"};
  session.SaveLogCommand();
  EXPECT_EQ(window.asked.back(), std::string("save:") + msg::kSaveLogTitle);
  EXPECT_EQ(window.last_filter[0].Display, msg::kLogFilesDisplay);
  EXPECT_TRUE(Exists("run.log"));
  EXPECT_EQ(folder.Read("run.log"), session.LogText());
  EXPECT_TRUE(window.messages.empty());

  std::string nowhere = folder.path() + "/missing/run.log";
  window.save_files = {nowhere};
  session.SaveLogCommand();
  ASSERT_EQ(window.messages.size(), 1u);
  std::string expected =
      std::string(msg::kSaveLogCaption) + "|" + Format(msg::kSaveLogFailed, nowhere.c_str(), "");
  EXPECT_EQ(window.messages[0].rfind(expected, 0), 0u) << window.messages[0];
  EXPECT_GT(window.messages[0].size(), expected.size()) << "the reason is told";
  EXPECT_FALSE(Exists("missing"));
}

// A double-click on a line the system printed opens the file or folder named there.
TEST_F(SessionCommandsTest, OpenPathAtOpensThePathWrittenAroundTheColumn) {
  std::string spaced = folder.Write("x/a b.bin", "1");
  std::string report = folder.Write("out/Report.txt", "r");
  folder.Write("data.bin", "1");
  const std::string& base = folder.path();
  struct Case {
    std::string line;
    std::string clicked;  // the text the click is on (its first place in line)
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {"Can't find file: " + spaced, "a b", spaced},
      {"Can't find file: " + spaced, "b.bin", spaced},
      {"Can't find Batch file \"" + spaced + "\"", "x/a", spaced},
      {"b.txt:3:5: Can't read file '" + spaced + "': it has changed", "a b", spaced},
      {"Report written to " + report + ".", "Report.txt", report},
      {"  " + report + "  ", "out", report},
      {"would replace " + base + "/data.bin, 1 bytes", "data", base + "/data.bin"},
      {"Folder " + base + "/out, with Report.txt", "out,", base + "/out"},
      {"Can't find file: " + base + "/nothing.bin", "nothing", std::nullopt},
      {"Can't find file: " + spaced, "Can't", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " @ " + c.clicked);
    window.opened.clear();
    size_t column = c.line.find(c.clicked);
    ASSERT_NE(column, std::string::npos);
    EXPECT_EQ(session.OpenPathAt(c.line, column + 1), c.opened.has_value());
    EXPECT_EQ(window.opened,
              c.opened ? std::vector<std::string>{*c.opened} : std::vector<std::string>{});
  }
  // A relative name is taken against the engine's working folder.
  ASSERT_FALSE(Failed(session.engine().ChangeWorkingFolder(base)));
  window.opened.clear();
  EXPECT_TRUE(session.OpenPathAt("would replace data.bin, 1 bytes", 16));
  EXPECT_EQ(window.opened, (std::vector<std::string>{SystemSpelling(base + "/data.bin")}));
  EXPECT_FALSE(session.OpenPathAt("", 0));
  EXPECT_FALSE(session.OpenPathAt("short", 99));
}

TEST(LinePathsTest, TheQuotedNameComesFirstThenTheLongestRuns) {
  std::vector<std::string> candidates = PathCandidates("see 'a b' now", 6);
  ASSERT_GE(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], "a b");
  EXPECT_EQ(candidates[1], "see 'a b' now");
  EXPECT_TRUE(PathCandidates("abc", 3).empty());
}

// A double-click on an error row opens its script at its line: with the editor command when
// the settings name one, else with the system's opener (which is not told the line).
TEST_F(SessionCommandsTest, OpenDiagnosticOpensTheScriptAtItsLine) {
  std::string batch = folder.Write("b.txt", "Print 'one'\n  LoadFile missing.bin\n");
  ASSERT_TRUE(session.StartBatch(batch));
  RunToIdle();
  session.OpenDiagnostic(0);
  EXPECT_EQ(window.opened, (std::vector<std::string>{batch}));
  EXPECT_TRUE(window.started.empty());
  session.OpenDiagnostic(1);  // no such row
  EXPECT_EQ(window.opened.size(), 1u);

  folder.Write("VarnokeG.conf", "editor=myedit --line={line} \"{file}\"\n");
  session.UseSettings(folder.path() + "/VarnokeG.conf");
  window.opened.clear();
  session.OpenDiagnostic(0);
  EXPECT_TRUE(window.opened.empty());
  EXPECT_EQ(window.started, (std::vector<std::vector<std::string>>{{"myedit", "--line=2", batch}}));
  EXPECT_TRUE(window.messages.empty());

  window.starts = false;
  session.OpenDiagnostic(0);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], std::string(msg::kOpenFailedCaption) + "|" +
                                    Format(msg::kEditorFailed, "myedit --line={line} \"{file}\""));
}

TEST(DiagnosticRowsTest, ErrorsAndWarningsInOrderWithTheirPlaces) {
  auto make = [](Severity level, std::optional<SourceLocation> place, std::string line,
                 std::string what) {
    Diagnostic diagnostic;
    diagnostic.Level = level;
    if (!line.empty()) diagnostic.Lines.push_back(PlainLine(line));
    if (!what.empty()) diagnostic.What = PlainLine(what);
    diagnostic.Place = std::move(place);
    return diagnostic;
  };
  std::vector<Diagnostic> diagnostics = {
      make(Severity::Error, SourceLocation{"split.txt", 12, 3}, "Can't find file: x\nmore", ""),
      make(Severity::Note, SourceLocation{"split.txt", 13, 1}, "", "a note"),
      make(Severity::Warning, SourceLocation{"/abs/sub.txt", 2, 1}, "", "looks wrong"),
      make(Severity::Error, std::nullopt, "", "no place"),
  };
  std::vector<DiagnosticRow> rows = DiagnosticRows(diagnostics, "/work", PathStyle::Posix);
  EXPECT_EQ(rows,
            (std::vector<DiagnosticRow>{
                {Severity::Error, "split.txt:12", "Can't find file: x", "/work/split.txt", 12},
                {Severity::Warning, "/abs/sub.txt:2", "looks wrong", "/abs/sub.txt", 2},
                {Severity::Error, "", "no place", "", 0}}));
}

}  // namespace
}  // namespace varnoke::gui
