// A front end for programs that run the engine without a user: the benchmarks and the fuzz
// targets. It reads every text it gets (keeping it when asked), waits for no key, cancels every
// prompt and never asks for a stop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/front_end.h"

namespace varnoke::testing {

class QuietFrontEnd : public FrontEnd {
 public:
  void WriteOutput(std::string_view text) override { Take(text); }
  void Report(const Diagnostic& diagnostic) override {
    Take(RenderLines(diagnostic));
    Take(RenderHelp(diagnostic));
  }
  void WaitForKey() override {}
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> ChooseFile(const std::string&, const std::vector<FileFilter>&,
                                        const std::string&) override {
    return {};
  }
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void ReportProgress(uint64_t, uint64_t) override {}
  bool StopRequested() override { return false; }

  bool keep_output = true;  // false: only count, so that endless output takes no memory
  std::string output;       // everything written, when kept
  size_t output_chars = 0;  // how many characters other than NUL were written

 private:
  void Take(std::string_view text) {
    // Reading every character checks that the text is valid memory.
    for (char c : text) output_chars += c != '\0';
    if (keep_output) output.append(text);
  }
};

}  // namespace varnoke::testing
