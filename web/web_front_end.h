// The page's front end: what the engine shows goes to the page as messages from its worker;
// what it asks (a key, a file, a folder, OK or Cancel) waits for the page's answer, and a stop
// the user asked for is looked at between the engine's blocks of work.
#pragma once

#include <optional>
#include <string>

#include "engine/front_end.h"

namespace varnoke::web {

class WebPlatform;

class WebFrontEnd : public FrontEnd {
 public:
  explicit WebFrontEnd(WebPlatform& platform) : platform_(platform) {}

  void WriteOutput(std::string_view text) override;
  void Report(const Diagnostic& diagnostic) override;
  void WaitForKey() override;
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& folder) override;
  std::optional<std::string> ChooseFile(const std::string& title,
                                        const std::vector<FileFilter>& filter,
                                        const std::string& folder) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  void ReportProgress(uint64_t done, uint64_t total) override;
  bool StopRequested() override;
  void ShowPlacement(const PlacementPicture& picture) override;

  // A new run: no stop asked for, no error seen.
  void StartRun();
  // The first error's lines of the run (for the result line), or nothing.
  const std::optional<std::string>& FirstError() const { return first_error_; }

 private:
  // The files and folders the user may pick from, for the page's picker (JSON).
  std::string Listing() const;

  WebPlatform& platform_;
  bool stop_ = false;
  double last_look_ = 0;
  std::optional<std::string> first_error_;
};

}  // namespace varnoke::web
