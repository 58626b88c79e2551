// The front end that a batch sees in the GUI, on the batch thread: output and diagnostics go
// to the output buffer, prompts go over the bridge to the window thread and wait there for
// the user, the stop request is a flag that the window raises. A program that Extern runs gets
// the lines typed in the input line and the same stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/front_end.h"
#include "engine/platform.h"
#include "gui/bridge.h"
#include "gui/output_buffer.h"
#include "gui/window.h"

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
  CommandControl* CommandControls() override { return &control_; }

  // From the window thread.
  void RequestStop() { stop_.store(true); }
  void ClearStop() { stop_.store(false); }
  // The latest progress and the seconds since its piece of work began, and from now on the
  // next report tells the window again.
  void TakeProgress(uint64_t& done, uint64_t& total, double& seconds);
  // The diagnostics reported since the last clear, in order (any thread).
  std::vector<Diagnostic> Diagnostics();
  // The error list's rows of the errors and warnings from the index first on (any thread).
  std::vector<DiagnosticRow> RowsFrom(size_t first);
  // Forgets the diagnostics and their rows, memory too.
  void ClearDiagnostics();
  // A line typed for the running program (with its line feed); false, and nothing is sent,
  // when no program runs.
  bool SendInput(const std::string& line);
  // Ends the running program's input; false when none runs.
  bool EndInput();

 private:
  // What a running program reads and whether it is to stop.
  class Control : public CommandControl {
   public:
    explicit Control(GuiFrontEnd& front) : front_(front) {}
    void Started() override;
    void Ended() override;
    bool TakeInput(std::string& input) override;
    bool StopRequested() override { return front_.StopRequested(); }

   private:
    friend class GuiFrontEnd;
    GuiFrontEnd& front_;
    std::mutex mutex_;
    bool running_ = false;
    bool ended_ = false;
    std::string typed_;  // sent and not taken yet
  };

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
  bool progress_over_ = true;  // the last report ended its piece of work
  std::chrono::steady_clock::time_point progress_started_;
  std::mutex diagnostics_mutex_;
  std::vector<Diagnostic> diagnostics_;
  std::vector<DiagnosticRow> rows_;
  Control control_{*this};
};

}  // namespace varnoke::gui
