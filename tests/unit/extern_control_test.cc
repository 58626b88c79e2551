// Extern under a front end that gives its programs input and may stop them (a window's input
// line): the program gets the front end's control, and a program the user stopped ends the
// batch as a stop between commands does, with one note, every target left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "platform/native_platform.h"
#include "support/memory_platform.h"
#include "support/scripted_control.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::ScriptedControl;
using testing::TempDir;
using testing::TestFrontEnd;

const std::string kStopped = msg::kBatchStopped;
const std::string kProgramStopped = msg::kDiagnosticProgramStopped;

// A window's front end: captures the programs' output and hands out its input line's control.
// With shared_stop its own stop request is the control's (one stop button); without, only
// the program sees the stop.
class ControllingFrontEnd : public TestFrontEnd {
 public:
  explicit ControllingFrontEnd(bool shared_stop) : shared_stop_(shared_stop) {
    captures_command_output = true;
  }
  CommandControl* CommandControls() override { return &control; }
  bool StopRequested() override {
    bool own = TestFrontEnd::StopRequested();
    return own || (shared_stop_ && control.StopRequested());
  }

  ScriptedControl control{output};

 private:
  bool shared_stop_;
};

// Runs each command as a program that prints "ready" and then waits for the end of its input or
// the user's stop, looking at both as the real platforms do.
class WaitingProgramPlatform : public MemoryPlatform {
 public:
  using MemoryPlatform::MemoryPlatform;
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control) override {
    controls.push_back(control);
    if (capture == nullptr || control == nullptr) {
      return MemoryPlatform::RunCommand(command_line, folder, capture, control);
    }
    commands.push_back({command_line, folder});
    control->Started();
    (*capture)("ready\n");
    int result = command_status;
    std::string input;
    for (int look = 0; look < kLooks; ++look) {
      if (control->StopRequested()) {
        result = kCommandStopped;
        break;
      }
      if (control->TakeInput(input)) {
        (*capture)("read " + input + "\n");
        break;
      }
    }
    control->Ended();
    return result;
  }

  static constexpr int kLooks = 1000;
  std::vector<CommandControl*> controls;  // the control each command was given
};

struct StoppedExternCase {
  const char* Name;
  bool SharedStop;
};

class StoppedExternTest : public ::testing::TestWithParam<StoppedExternCase> {
 protected:
  WaitingProgramPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work/mod"};
};

TEST_P(StoppedExternTest, EndsTheBatchAsAStopAndLeavesTheTarget) {
  ControllingFrontEnd front(GetParam().SharedStop);
  front.control.stop_on = "ready";
  Engine engine(front, platform_);
  dir_.Write("game.bin", "new bytes");
  dir_.Write("out.bin", "old");
  dir_.Write("batch.txt", "Extern tool\nCopy game.bin out.bin\nPrint after\n");
  EXPECT_EQ(engine.RunBatchFile(dir_ / "batch.txt"), 1);
  ASSERT_EQ(platform_.controls.size(), 1u);
  EXPECT_EQ(platform_.controls[0], &front.control);
  EXPECT_EQ(front.output, "ready\n" + kStopped);
  EXPECT_EQ(dir_.Read("out.bin"), "old");
  ASSERT_EQ(front.records.size(), 2u) << front.diagnostics;
  EXPECT_EQ(front.records[0].Level, Severity::Note);
  EXPECT_NE(front.diagnostics.find(kProgramStopped), std::string::npos) << front.diagnostics;
  EXPECT_EQ(front.diagnostics.find(kProgramStopped), front.diagnostics.rfind(kProgramStopped));
  EXPECT_TRUE(engine.Stopped());
}

const StoppedExternCase kStoppedExternCases[] = {
    {"the window's one stop", true},
    {"a stop the program alone saw", false},
};

INSTANTIATE_TEST_SUITE_P(Stops, StoppedExternTest, ::testing::ValuesIn(kStoppedExternCases),
                         testing::NameField());

TEST(ExternControlTest, AProgramThatIsNotStoppedGetsTheInputAndTheBatchGoesOn) {
  WaitingProgramPlatform platform("/work");
  MemoryDir dir(platform, "/work/mod");
  ControllingFrontEnd front(true);
  front.control.typed = {{"ready", "yes"}};
  front.control.end_on = "ready";
  Engine engine(front, platform);
  dir.Write("batch.txt", "Extern tool\nPrint after\n");
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), 0);
  EXPECT_EQ(front.output, "ready\nread yes\nafter\n");
  EXPECT_TRUE(front.records.empty()) << front.diagnostics;
}

TEST(ExternControlTest, AConsoleGivesItsProgramsNoControl) {
  WaitingProgramPlatform platform("/work");
  MemoryDir dir(platform, "/work/mod");
  TestFrontEnd front;
  front.captures_command_output = true;
  Engine engine(front, platform);
  dir.Write("batch.txt", "Extern tool\n");
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), 0);
  ASSERT_EQ(platform.controls.size(), 1u);
  EXPECT_EQ(platform.controls[0], nullptr);
}

// The same on the real system: a program that waits is ended by the stop, and the batch with it.
TEST(ExternControlTest, AStoppedProgramOnTheSystemEndsTheBatch) {
  NativePlatform platform;
  bool posix = platform.Style() == PathStyle::Posix;
  TempDir dir;
  dir.Write("game.bin", "new bytes");
  dir.Write("out.bin", "old");
  if (posix) {
    dir.Write("tool.sh", "echo ready\nsleep 30\n");
  } else {
    dir.Write("tool.cmd", "@echo ready\r\n@ping -n 30 127.0.0.1 >nul\r\n");
  }
  dir.Write("batch.txt", std::string(posix ? "Extern sh tool.sh" : "Extern tool.cmd") +
                             "\nCopy game.bin out.bin\n");
  ControllingFrontEnd front(true);
  front.control.stop_on = "ready";
  Engine engine(front, platform);
  EXPECT_EQ(engine.RunBatchFile(dir / "batch.txt"), 1);
  EXPECT_EQ(front.output, std::string(posix ? "ready\n" : "ready\r\n") + kStopped);
  EXPECT_EQ(dir.Read("out.bin"), "old");
  EXPECT_EQ(front.control.started, 1);
  EXPECT_EQ(front.control.ended, 1);
}

}  // namespace
}  // namespace varnoke
