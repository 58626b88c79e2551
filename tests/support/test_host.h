// A host for unit tests: the real platform services, recorded output, scripted answers.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_host.h"

namespace varnoke::testing {

class TestHost : public PlatformHost {
 public:
  void WriteOutput(std::string_view text) override { output.append(text); }
  void WaitForKey() override { ++keys_waited; }
  std::optional<std::string> BrowseForFolder(const std::string& prompt) override;
  std::optional<std::string> FileDialog(const std::string& title,
                                        const std::vector<FileFilter>& filter) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;

  std::string output;   // everything written, line feeds included
  int keys_waited = 0;  // how many times Pause waited
  // Answers for the pickers, in order; nothing stands for a cancel.
  std::deque<std::optional<std::string>> picks;
  // Answers for the OK/Cancel question, in order; when none is left the answer is Cancel.
  std::deque<bool> ok_answers;
  std::vector<std::string> prompts;    // the prompt texts shown, in order
  std::vector<std::string> questions;  // "caption|text" of each question asked
};

}  // namespace varnoke::testing
