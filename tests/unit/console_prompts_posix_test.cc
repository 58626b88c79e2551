// The console's prompts on a piped input: what an answer means, and what Pause takes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "console/console_front_end.h"
#include "engine/messages.h"
#include "support/memory_platform.h"

namespace varnoke {
namespace {

// Checks how a typed answer is read, first by CleanAnswer alone, then by a ConsoleFrontEnd on
// streams held in memory. The first test is a table of raw answers and the paths they stand for.
// The others share a fixture whose Feed opens the streams and builds the front end, so Feed must
// come before a prompt or Output is called. A prompt is judged by what it returns, how often its
// text shows in the output, or what it leaves unread in in_.
TEST(CleanAnswerTest, TakesThePathAsTheUserMeansIt) {
  struct Case {
    const char* Answer;
    const char* Expected;
  };
  const Case cases[] = {
      {"game", "game"},
      {"  game  ", "game"},
      {"\"/home/me/My Games\"", "/home/me/My Games"},
      {"'My Games'", "My Games"},
      {"\"unmatched'", "\"unmatched'"},
      {"~", "/home/me"},
      {"~/games", "/home/me/games"},
      {"~\\games", "/home/me\\games"},
      {"~other", "~other"},
      {"'~/in quotes'", "/home/me/in quotes"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanAnswer(c.Answer, "/home/me"), c.Expected) << c.Answer;
  }
  EXPECT_EQ(CleanAnswer("~/x", ""), "~/x") << "no home folder known";
}

// A console front end reading the given input.
class PipedPromptTest : public ::testing::Test {
 protected:
  void Feed(const std::string& text) {
    Close();
    input_ = text;
    // fmemopen reads straight from the buffer of input_, so input_ must stay unchanged until in_
    // is closed.
    in_ = fmemopen(input_.data(), input_.size(), "r");
    out_ = open_memstream(&out_text_, &out_size_);
    err_ = fopen("/dev/null", "w");
    front_.emplace(in_, out_, err_, platform_);
  }
  ~PipedPromptTest() override { Close(); }
  void Close() {
    front_.reset();
    if (in_ != nullptr) fclose(in_);
    if (out_ != nullptr) fclose(out_);
    if (err_ != nullptr) fclose(err_);
    // The buffer of open_memstream is the caller's to free, but closing out_ may still write to it
    // or move it, so the free comes after fclose. Before the first Feed it is null, which free
    // accepts.
    free(out_text_);
    in_ = out_ = err_ = nullptr;
    out_text_ = nullptr;
    out_size_ = 0;
  }
  std::string Output() {
    // out_text_ and out_size_ are brought up to date only by a flush or a close.
    fflush(out_);
    return std::string(out_text_, out_size_);
  }

  testing::MemoryPlatform platform_{"/mod"};
  std::string input_;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  FILE* err_ = nullptr;
  char* out_text_ = nullptr;
  size_t out_size_ = 0;
  std::optional<ConsoleFrontEnd> front_;
};

TEST_F(PipedPromptTest, OnlyTheQuestionsOwnWordsAnswerIt) {
  struct Case {
    const char* Input;
    bool Ok;
    int Asked;  // how many times the question was shown
  };
  // An unknown answer asks again and the end of the input counts as Cancel: "maybe" shows the
  // question twice, an empty input once.
  const Case cases[] = {
      {"ok\n", true, 1},       {"O\n", true, 1},       {" Cancel \n", false, 1},
      {"c\n", false, 1},       {"yes\nok\n", true, 2}, {"no\ncancel\n", false, 2},
      {"y\nn\nc\n", false, 3}, {"", false, 1},         {"maybe\n", false, 2},
  };
  for (const Case& c : cases) {
    Feed(c.Input);
    EXPECT_EQ(front_->AskOkCancel(msg::kAbortQuestion, msg::kUserCancellation), c.Ok) << c.Input;
    std::string output = Output();
    int asked = 0;
    for (size_t at = output.find("[OK = continue / Cancel = abort]"); at != std::string::npos;
         at = output.find("[OK = continue / Cancel = abort]", at + 1)) {
      ++asked;
    }
    EXPECT_EQ(asked, c.Asked) << c.Input;
  }
}

TEST_F(PipedPromptTest, PauseTakesOneLine) {
  Feed("first line\nsecond\n");
  front_->WaitForKey();
  int next = fgetc(in_);
  EXPECT_EQ(next, 's') << "the rest of the first line went with the key press";
  Feed("no line end");
  front_->WaitForKey();
  EXPECT_EQ(fgetc(in_), EOF);
}

TEST_F(PipedPromptTest, AFolderAnswerIsCleanedBeforeItIsLookedUp) {
  platform_.AddFolder("/mod/My Games");
  Feed("  \"My Games\"  \n");
  EXPECT_EQ(front_->ChooseFolder("Where?", "/mod"), "/mod/My Games");
}

}  // namespace
}  // namespace varnoke
