// The window's side of the GUI, toolkit-neutral: the usage text, the Run Batch command and its
// question, one batch at a time on a thread of its own, the run state and the menu it allows,
// stop and close, the recent batch files, the placement map of each inject run. Lives on the window
// thread; every public call comes from there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/platform.h"
#include "gui/bridge.h"
#include "gui/gui_front_end.h"
#include "gui/output_buffer.h"
#include "gui/pane_lines.h"
#include "gui/recent_files.h"
#include "gui/run_log.h"
#include "gui/run_state.h"
#include "gui/settings.h"
#include "gui/tracking_platform.h"
#include "gui/window.h"

namespace varnoke::gui {

// Runs a task on the window thread after about the milliseconds given (the toolkit's timer).
using Scheduler = std::function<void(int milliseconds, Task)>;

// The pane takes new output at most this often while a batch writes.
inline constexpr int kOutputIntervalMs = 50;

class Session {
 public:
  // post: runs a task on the window thread later (the toolkit's queued call); later: the same
  // after a delay (without one, output is shown as soon as it is posted).
  Session(Window& window, Platform& platform, Poster post, Scheduler later = nullptr);
  // Stops a running batch and waits for its thread.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Writes the usage text (console, gui: the programs' file names on this system).
  void ShowUsage(const std::string& console, const std::string& gui);
  // File > Run Batch: asks for the batch file (again after OK to the abort question) and
  // starts it; nothing happens after Cancel, or while a batch runs.
  void RunBatchCommand();
  // Starts the batch file at path ("Start Batch!", the batch, "\nEnd Batch!"). False, and
  // nothing happens, while a batch runs.
  bool StartBatch(const std::string& path);
  // File > Stop: asks the running batch to stop (it stops between commands or blocks of
  // file work, leaving every target as it was; a wait for a key ends).
  void StopCommand();
  // The window is asked to close (File > Exit, its close button). True when it may close now;
  // with a batch running, false: the batch is stopped and the window then quits.
  bool CloseRequested();
  // A key was pressed in the pane. True when it answered a wait for a key.
  bool KeyPressed();
  // Moves pending output to the pane (also done before every dialog).
  void DrainOutput();

  // The settings file (the recent files, the editor command) read from path, and written there
  // as they change; none is read or written without one.
  void UseSettings(const std::string& path);
  // F5: runs the batch file run last again; nothing while a batch runs or before any.
  void RunAgainCommand();
  // File > Dry Run: asks for a batch file and runs it as the console's --dry-run does.
  void DryRunCommand();
  bool StartDryRun(const std::string& path);
  // Patch > Apply Patch...: asks for the patch and the original, writes the patched file
  // beside the original (as the console's --apply-patch names it) and shows the checks.
  void ApplyPatchCommand();
  bool StartApplyPatch(const std::string& patch, const std::string& original);
  // Patch > Create Patch...: asks for the original, the modified file and the patch to write
  // (IPS or BPS by its ending).
  void CreatePatchCommand();
  bool StartMakePatch(const std::string& original, const std::string& modified,
                      const std::string& patch);
  // Files dropped on the window: a batch file is run, an .ips or .bps patch applied (the
  // original asked for, or the second file dropped). False when nothing was started.
  bool DropFiles(const std::vector<std::string>& paths);
  // File > Save Log: asks where, and writes the whole text of the last run there.
  void SaveLogCommand();
  // The whole text of the run going on or of the last one, as shown before any trimming (at
  // most kLogByteLimit bytes: a last line then says how much was left out).
  std::string LogText() const;
  // After a run: opens the folder of the file it wrote last, or the Report.txt it wrote.
  void OpenOutputFolderCommand();
  void OpenReportCommand();
  // A double-click on the pane's line text at column (from 0): opens the file or folder whose
  // path is written there, when one exists. True when one was opened.
  bool OpenPathAt(const std::string& line, size_t column);
  // A double-click on the error list's row index: opens its script at its line in the editor.
  void OpenDiagnostic(size_t index);
  // The input line: a line typed for the running program (sent with its line feed, and shown
  // in the pane as typed), and End input (Ctrl+D). While no program runs both do nothing: the
  // line is dropped.
  void SendInput(const std::string& line);
  void EndInput();

  RunState State() const { return state_; }
  const RecentFiles& Recent() const { return recent_; }
  // The diagnostics of the batch run now going on, or of the last one, in order.
  std::vector<Diagnostic> RunDiagnostics() { return front_.Diagnostics(); }
  // The engine, shared by the batch runs (its inject script outlives a batch).
  Engine& engine() { return engine_; }

 private:
  friend class GuiFrontEnd;

  void SetState(RunState state);
  // On the window thread, for the batch thread: shows a dialog and sends its answer.
  template <class T>
  void Answer(const Reply<T>& reply, const std::function<T()>& ask);
  // On the window thread, for the batch thread: waits for the next key press.
  void AwaitKey(const Reply<bool>& reply);
  // The window learns of new progress.
  void DrainProgress();
  // The window shows a placement's map, after the output written before it.
  void ShowPlacement(const PlacementPicture& picture);
  // The batch thread has ended; status is RunBatchFile's.
  void Finished(int status);
  // The batch thread wrote into an empty buffer: drains now, or once the pane's interval is
  // over.
  void OutputWritten();
  // Starts an interval in which output waits, and drains what came in it at its end.
  void RestOutput();
  // The error list takes the rows reported since it was last shown.
  void DrainDiagnostics();
  // The status line at a run's end.
  RunResult ResultOf(int status);
  void ShowOffers();
  // A run begins: its diagnostics, error list, log and tracked outputs start empty.
  void ResetRun();
  // Where the Run Batch dialog opens.
  std::string DialogFolder() const;

  Window& window_;
  Platform& platform_;
  Bridge bridge_;
  OutputBuffer buffer_;
  GuiFrontEnd front_;
  // What the runs put in place (for Open Output Folder and Open Report): the engines' platform.
  TrackingPlatform tracked_{platform_};
  Engine engine_;
  RunState state_ = RunState::Idle;
  RecentFiles recent_;
  bool close_pending_ = false;
  std::optional<Reply<bool>> key_reply_;

  // Output shown at most every kOutputIntervalMs while a batch writes.
  Scheduler later_;
  bool output_resting_ = false;  // within an interval after a drain
  bool output_due_ = false;      // output waits for the interval's end
  // Lives as long as the session: a timer that fires after it is gone does nothing.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  PaneLines pane_;  // bounded by the window's PaneLineLimit()
  RunLog log_;
  bool logging_ = false;  // a run goes on: what is drained goes into its log
  std::vector<DiagnosticRow> rows_;
  bool ran_batch_ = false;

  std::thread batch_;

  // The commands beside running a batch (session_commands.cc).
  // Starts work on the batch thread as StartBatch starts a batch (label names it); work gets an
  // engine over the tracked platform, and done then runs on the window thread with its result
  // (not when the window is closing). False while something runs.
  bool StartWork(const std::string& label, std::function<int(Engine&)> work,
                 std::function<void(int)> done);
  // A run begins: nothing of it written yet (for Open Output Folder / Report).
  void RunStarting();
  // A run has ended: the window learns what it offers now.
  void RunEnded();
  // What the window offers after the runs so far.
  RunOffers CurrentOffers() const;
  // The folder relative names of the runs are taken against, read on the window thread.
  std::string RunFolder() const;
  // The first line of the first error of the work that ended last.
  std::string FirstErrorLine();
  // Writes the settings file, when one is used.
  void SaveSettings();
  // The patch result's box, and the same text in the pane.
  void TellPatchResult(const std::string& text);

  std::string work_label_;          // what runs now, or ran last
  uint64_t dry_run_additions_ = 0;  // recent_.Additions() after the last dry run started
  std::optional<std::string> settings_path_;
  Settings settings_;
  bool settings_failure_told_ = false;
};

}  // namespace varnoke::gui
