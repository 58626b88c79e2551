// The front end that a batch sees in the GUI, on the batch thread: output and diagnostics go
// to the output buffer, prompts go over the bridge to the window thread and wait there for
// the user, the stop request is a flag that the window raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/front_end.h"
#include "engine/platform.h"
#include "gui/bridge.h"
#include "gui/output_buffer.h"

namespace varnoke::gui {

class Session;

class GuiFrontEnd : public FrontEnd {
 public:
  GuiFrontEnd(Session& session, OutputBuffer& buffer, Bridge& bridge, Platform& platform)
      : session_(session), buffer_(buffer), bridge_(bridge), platform_(platform) {}

  void WriteOutput(std::string_view text) override;
  // Shows the diagnostic (its lines as output, its help as a diagnostic) and keeps it.
  void Report(const Diagnostic& diagnostic) override;
  void WaitForKey() override;
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& folder) override;
  std::optional<std::string> ChooseFile(const std::string& title,
                                        const std::vector<FileFilter>& filter,
                                        const std::string& folder) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  void ReportProgress(uint64_t done, uint64_t total) override;
  bool StopRequested() override { return stop_.load(); }
  bool CapturesCommandOutput() const override { return true; }
  void ShowPlacement(const PlacementPicture& picture) override;

  // From the window thread.
  void RequestStop() { stop_.store(true); }
  void ClearStop() { stop_.store(false); }
  // The latest progress, and from now on the next report tells the window again.
  void TakeProgress(uint64_t& done, uint64_t& total);
  // The diagnostics reported since the last clear, in order (any thread).
  std::vector<Diagnostic> Diagnostics();
  void ClearDiagnostics();

 private:
  // Tells the window there is text to show, when it has not been told yet.
  void Written(bool first);

  Session& session_;
  OutputBuffer& buffer_;
  Bridge& bridge_;
  Platform& platform_;
  std::atomic<bool> stop_{false};
  std::mutex progress_mutex_;
  uint64_t progress_done_ = 0;
  uint64_t progress_total_ = 0;
  bool progress_posted_ = false;
  std::mutex diagnostics_mutex_;
  std::vector<Diagnostic> diagnostics_;
};

}  // namespace varnoke::gui
