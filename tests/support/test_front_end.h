// A front end for unit tests: records what the engine writes and asks, answers from scripts,
// and raises a stop when a test says so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/front_end.h"

namespace varnoke::testing {

class TestFrontEnd : public FrontEnd {
 public:
  void WriteOutput(std::string_view text) override { output.append(text); }
  // Its lines go to output, its help to diagnostics, the record to records.
  void Report(const Diagnostic& diagnostic) override;
  void WaitForKey() override { ++keys_waited; }
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& folder) override;
  std::optional<std::string> ChooseFile(const std::string& title,
                                        const std::vector<FileFilter>& filter,
                                        const std::string& folder) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  void ReportProgress(uint64_t done, uint64_t total) override;
  bool StopRequested() override;
  bool CapturesCommandOutput() const override { return captures_command_output; }

  std::string output;               // everything written, line feeds included
  std::string diagnostics;          // the help of every diagnostic, as the console writes it
  std::vector<Diagnostic> records;  // every diagnostic reported, in order
  int keys_waited = 0;              // how many times Pause waited
  // Answers for the pickers, in order; nothing stands for a cancel.
  std::deque<std::optional<std::string>> picks;
  // Answers for the OK/Cancel question, in order; when none is left the answer is Cancel.
  std::deque<bool> ok_answers;
  std::vector<std::string> prompts;                     // the prompt texts shown, in order
  std::vector<std::string> dialogs;                     // "folder" or "file" for each picker shown
  std::vector<std::string> opened_at;                   // the folder each picker opened at
  std::vector<std::vector<FileFilter>> filters;         // the filter of each file dialog
  std::vector<std::string> questions;                   // "caption|text" of each question asked
  std::vector<std::pair<uint64_t, uint64_t>> progress;  // (done, total) of each report

  bool stop = false;  // the user's stop request
  // Raises the stop request when this many progress reports have come (0: never).
  size_t stop_at_progress = 0;
  // Raises the stop request once this many diagnostics have been written (0: never).
  size_t stop_at_diagnostic = 0;
  size_t diagnostics_written = 0;  // how many times the engine wrote a diagnostic
  // Raises the stop request on this look at it (1: the first; 0: never).
  size_t stop_at_check = 0;
  size_t stop_checks = 0;  // how many times the engine looked
  // Called with the number of progress reports so far, after each (another program at work).
  std::function<void(size_t)> on_progress;
  bool captures_command_output = false;
};

}  // namespace varnoke::testing
