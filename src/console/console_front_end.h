// The console program's front end: output to standard output, diagnostics to standard error,
// prompts on the terminal (or on a piped standard input, so that scripts can be answered by
// other programs). A prompt shows its text and reads one line; an empty line or the end of
// the input is a cancel. Where the system has dialogs of its own (Windows) and the input is a
// console, those are shown instead. Ctrl-C asks the batch to stop.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "console/progress_line.h"
#include "engine/front_end.h"
#include "engine/platform.h"

namespace varnoke {

// A path answered at a prompt as the user means it: blanks at either end and a pair of
// matching quotes around it taken off, a leading "~" read as home.
std::string CleanAnswer(const std::string& answer, const std::string& home);

class ConsoleFrontEnd : public FrontEnd {
 public:
  // platform: where the answers to the prompts are looked up.
  ConsoleFrontEnd(std::FILE* in, std::FILE* out, std::FILE* err, Platform& platform)
      : in_(in), out_(out), err_(err), platform_(platform) {}

  void WriteOutput(std::string_view text) override;
  // Writes help for people on standard error, after what standard output holds so far.
  void WriteDiagnostic(std::string_view text);
  // The lines on standard output, the help on standard error.
  void Report(const Diagnostic& diagnostic) override;
  void WaitForKey() override;
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& folder) override;
  std::optional<std::string> ChooseFile(const std::string& title,
                                        const std::vector<FileFilter>& filter,
                                        const std::string& folder) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  // On a terminal's standard error, a line that is rewritten as the work goes on.
  void ReportProgress(uint64_t done, uint64_t total) override;
  bool StopRequested() override;

 private:
  // Writes the prompt and reads one line of answer (without its line end); nothing at the
  // end of the input or after a stop request.
  std::optional<std::string> Ask(const std::string& prompt);
  // Asks for a path in folder until take accepts the answer (given as typed, cleaned of
  // pasted quotes, and in full) and returns what to give back; an empty answer, the end of
  // the input or a stop is a cancel. take writes why it refused an answer.
  std::optional<std::string> AskForPath(
      const std::string& prompt, const std::string& folder,
      const std::function<std::optional<std::string>(const std::string& answer,
                                                     const std::string& full)>& take);
  // The full path of a file name answered at a prompt: its folder's full path, then the name
  // as given (the file need not exist, and a link keeps the name the user chose).
  std::string FilePath(const std::string& answer, const std::string& folder);

  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  Platform& platform_;
  std::string ask_folder_;  // where names typed at the prompt being asked are completed
  std::optional<ProgressLine> progress_;  // made the first time, when standard error is a terminal
};

}  // namespace varnoke
