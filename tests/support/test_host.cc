/*
 * Records each prompt and question, then answers it from the front of a scripted queue; a file
 * dialog is handled as a folder prompt, so both pickers draw on one queue, and an empty queue
 * means cancel.
 */
#include "support/test_host.h"

namespace varnoke::testing {

std::optional<std::string> TestHost::BrowseForFolder(const std::string& prompt) {
  prompts.push_back(prompt);
  if (picks.empty()) return std::nullopt;
  std::optional<std::string> answer = picks.front();
  picks.pop_front();
  return answer;
}

std::optional<std::string> TestHost::FileDialog(const std::string& title,
                                                const std::vector<FileFilter>&) {
  return BrowseForFolder(title);
}

bool TestHost::AskOkCancel(const std::string& text, const std::string& caption) {
  questions.push_back(caption + "|" + text);
  if (ok_answers.empty()) return false;
  bool answer = ok_answers.front();
  ok_answers.pop_front();
  return answer;
}

}  // namespace varnoke::testing
