/*
 * Answers the engine's prompts from queues filled by a test and records what was asked, reported
 * and polled. Reports, progress calls and stop checks each have a counter that can set one shared
 * stop flag, which the engine learns of through StopRequested.
 */
#include "support/test_front_end.h"

namespace varnoke::testing {
namespace {

// An empty queue and a queued nullopt both answer as a cancel, but only the latter uses up an
// entry. Folder and file dialogs draw on the same queue, so picks must be in the order the dialogs
// open.
std::optional<std::string> NextPick(std::deque<std::optional<std::string>>& picks) {
  if (picks.empty()) return std::nullopt;
  std::optional<std::string> answer = picks.front();
  picks.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> TestFrontEnd::ChooseFolder(const std::string& prompt,
                                                      const std::string& folder) {
  prompts.push_back(prompt);
  dialogs.push_back("folder");
  opened_at.push_back(folder);
  return NextPick(picks);
}

std::optional<std::string> TestFrontEnd::ChooseFile(const std::string& title,
                                                    const std::vector<FileFilter>& filter,
                                                    const std::string& folder) {
  prompts.push_back(title);
  dialogs.push_back("file");
  opened_at.push_back(folder);
  filters.push_back(filter);
  return NextPick(picks);
}

bool TestFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  questions.push_back(caption + "|" + text);
  if (ok_answers.empty()) return false;
  bool answer = ok_answers.front();
  ok_answers.pop_front();
  return answer;
}

void TestFrontEnd::Report(const Diagnostic& diagnostic) {
  records.push_back(diagnostic);
  output += RenderLines(diagnostic);
  std::string help = RenderHelp(diagnostic);
  // A diagnostic without help text is still recorded, but doesn't count towards
  // stop_at_diagnostic.
  if (help.empty()) return;
  diagnostics += help;
  ++diagnostics_written;
  if (stop_at_diagnostic != 0 && diagnostics_written >= stop_at_diagnostic) stop = true;
}

void TestFrontEnd::ReportProgress(uint64_t done, uint64_t total) {
  progress.emplace_back(done, total);
  // The callback gets a count starting at 1 and runs before the stop threshold is tested.
  if (on_progress) on_progress(progress.size());
  if (stop_at_progress != 0 && progress.size() >= stop_at_progress) stop = true;
}

bool TestFrontEnd::StopRequested() {
  ++stop_checks;
  // With stop_at_check at 3, two checks can return false; the third sets the flag, which nothing
  // here clears.
  if (stop_at_check != 0 && stop_checks >= stop_at_check) stop = true;
  return stop;
}

}  // namespace varnoke::testing
