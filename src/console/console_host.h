// The console program's Host: output to standard output, prompts on the terminal (or on a
// piped standard input, so that scripts can be answered by other programs). A prompt shows
// its text and reads one line; an empty line or the end of the input is a cancel.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/platform_host.h"

namespace varnoke {

class ConsoleHost : public PlatformHost {
 public:
  ConsoleHost(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  void WriteOutput(std::string_view text) override;
  void WaitForKey() override;
  std::optional<std::string> BrowseForFolder(const std::string& prompt) override;
  std::optional<std::string> FileDialog(const std::string& title,
                                        const std::vector<FileFilter>& filter) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;

 private:
  // Writes the prompt and reads one line of answer (without its line end); nothing at the
  // end of the input.
  std::optional<std::string> Ask(const std::string& prompt);

  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace varnoke
