/*
 * Runs PickFolder and PickFile against a scripted front end and checks what the user would have
 * seen. Each picker is combined with each row of a table of user behaviour: the row's dialog and
 * abort answers are queued on the front end, the picker runs once, and the recorded dialogs and
 * questions are compared with the row. A last test looks at the file filter, which the folder
 * picker has no part in.
 */
#include "engine/batch/prompts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using Picker = Status (*)(FrontEnd&, std::string&, const std::string&, const std::string&);

// In each row Dialogs equals the number of Picks and Questions the number of OkAnswers, so a
// picker that stops early or asks once too often fails on the counts.
struct PromptCase {
  const char* Name;
  std::vector<std::optional<std::string>> Picks;  // nothing: the user cancels
  std::vector<bool> OkAnswers;                    // answers to the abort question
  bool Chosen;
  // Null means that the last pick is expected, which serves the row whose path is built at run
  // time.
  const char* Out;   // the output afterwards; it holds "kept" before
  size_t Dialogs;    // how often the dialog was shown
  size_t Questions;  // how often the abort question was asked
};

void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << c.Name;
}

// Traced for "cancel twice with OK, then chosen": two picks bring nothing, each is followed by a
// question answered OK, and the third dialog gives "/z", hence 3 dialogs and 2 questions.
const PromptCase kCases[] = {
    {"chosen at once", {"/games/x"}, {}, true, "/games/x", 1, 0},
    {"cancel, OK, chosen", {std::nullopt, "/games/y"}, {true}, true, "/games/y", 2, 1},
    {"cancel, Cancel", {std::nullopt}, {false}, false, "kept", 1, 1},
    {"cancel, OK, cancel, Cancel",
     {std::nullopt, std::nullopt},
     {true, false},
     false,
     "kept",
     2,
     2},
    {"cancel twice with OK, then chosen",
     {std::nullopt, std::nullopt, "/z"},
     {true, true},
     true,
     "/z",
     3,
     2},
    // An answer without a path is no choice: the abort question follows.
    {"empty answer, OK, chosen", {"", "/games/z"}, {true}, true, "/games/z", 2, 1},
    {"empty answer, Cancel", {""}, {false}, false, "kept", 1, 1},
    {"a path longer than 255 characters", {"/" + std::string(400, 'p')}, {}, true, nullptr, 1, 0},
};

struct PickerKind {
  const char* Name;
  Picker Pick;
  const char* Dialog;
};

void PrintTo(const PickerKind& c, std::ostream* os) {
  *os << c.Name;
}

const PickerKind kPickers[] = {{"PickFolder", PickFolder, "folder"},
                               {"PickFile", PickFile, "file"}};

class PromptTest : public ::testing::TestWithParam<std::tuple<PickerKind, PromptCase>> {};

TEST_P(PromptTest, LoopsUntilChosenOrAborted) {
  const auto& [kind, c] = GetParam();
  testing::TestFrontEnd host;
  host.picks.assign(c.Picks.begin(), c.Picks.end());
  host.ok_answers.assign(c.OkAnswers.begin(), c.OkAnswers.end());
  std::string out = "kept";

  bool chosen = !Failed(kind.Pick(host, out, "Pick the game folder", "/work/mods"));

  EXPECT_EQ(chosen, c.Chosen) << c.Name;
  // Dereferencing the last pick needs a value there, so a row with a null Out must end in a path,
  // not in a cancel.
  std::string expected_out = c.Out != nullptr ? c.Out : *c.Picks.back();
  EXPECT_EQ(out, expected_out) << c.Name;
  // Asserted, not just expected, before the loop uses the dialog count to index the prompts and
  // opening folders as well.
  ASSERT_EQ(host.dialogs.size(), c.Dialogs) << c.Name;
  for (size_t i = 0; i < host.dialogs.size(); ++i) {
    EXPECT_EQ(host.dialogs[i], kind.Dialog) << c.Name;
    EXPECT_EQ(host.prompts[i], "Pick the game folder") << c.Name;
    EXPECT_EQ(host.opened_at[i], "/work/mods") << c.Name << ": opened at the working folder";
  }
  ASSERT_EQ(host.questions.size(), c.Questions) << c.Name;
  for (const std::string& question : host.questions) {
    EXPECT_EQ(question, std::string("User Cancellation|") +
                            "Abort batch operation?\nClick OK to continue or Cancel to abort "
                            "operation.")
        << c.Name;
  }
  EXPECT_EQ(host.output, "") << c.Name << ": the prompts write nothing themselves";
}

INSTANTIATE_TEST_SUITE_P(Table, PromptTest,
                         ::testing::Combine(::testing::ValuesIn(kPickers),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& param_info) {
                           // The picker's name in front keeps test names unique, since both
                           // pickers run the same rows.
                           return testing::TestName(
                               std::string(std::get<0>(param_info.param).Name) + " " +
                               std::get<1>(param_info.param).Name);
                         });

TEST(PickFileTest, OffersAllFiles) {
  testing::TestFrontEnd host;
  // Cancelling once makes the dialog appear twice, so the filter is checked on the repeated dialog
  // too.
  host.picks = {std::nullopt, "/a.bin"};
  host.ok_answers = {true};
  std::string out;
  ASSERT_FALSE(Failed(PickFile(host, out, "Pick a file", "/")));
  ASSERT_EQ(host.filters.size(), 2u);
  for (const std::vector<FileFilter>& filter : host.filters) {
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_EQ(filter[0].Display, "All Files (*.*)");
    EXPECT_EQ(filter[0].Pattern, "*.*");
  }
}

}  // namespace
}  // namespace varnoke
