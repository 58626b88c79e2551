// What the core asks of a toolkit's window. Every call comes on the window thread; the
// dialogs are modal, owned by the main window, and return when the user has answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/front_end.h"
#include "engine/placement/placement_map.h"
#include "gui/output_buffer.h"
#include "gui/run_state.h"

namespace varnoke::gui {

// The console pane keeps this many lines of output at most, unless the window says otherwise.
inline constexpr uint64_t kPaneLineLimit = 100000;

// Where a run is, for the status line.
enum class RunOutcome { Running, Finished, Failed, Stopped };

struct RunResult {
  RunOutcome Outcome = RunOutcome::Running;
  // The status line's text: "Running split.txt", "Finished", "Stopped at split.txt:12 - Can't
  // find file ..." (with the exit status the console program would give).
  std::string Text;
  int ExitStatus = 0;
  bool operator==(const RunResult&) const = default;
};

// One row of the error list.
struct DiagnosticRow {
  Severity Level = Severity::Error;
  std::string Place;  // "split.txt:12" (the file as the user named it), or empty
  std::string Text;   // the diagnostic's first line
  std::string File;   // the script's full path, for opening it; empty when none
  int Line = 0;       // from 1; 0 when none
  bool operator==(const DiagnosticRow&) const = default;
};

class Window {
 public:
  virtual ~Window() = default;

  // Appends text to the console pane and scrolls to its end.
  virtual void ShowOutput(const std::vector<TextRun>& runs) = 0;
  // The open-file dialog, the first filter preselected: the full path of the chosen file
  // (which need not exist), or nothing on cancel.
  virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                const std::vector<FileFilter>& filter,
                                                const std::string& folder) = 0;
  // The folder browser: the full path of the chosen folder, or nothing on cancel.
  virtual std::optional<std::string> ChooseFolder(const std::string& prompt,
                                                  const std::string& folder) = 0;
  // A question with OK and Cancel; true for OK (closing the box is Cancel).
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  // The run state changed: enable the menu commands, hide the progress bar when idle.
  virtual void ShowState(RunState state, const MenuEnablement& enabled) = 0;
  // The list of recent batch files changed (newest first).
  virtual void ShowRecentFiles(const std::vector<std::string>& paths) = 0;
  // Long file work has done of total bytes.
  virtual void ShowProgress(uint64_t done, uint64_t total) = 0;
  // An inject run placed its segments: show the map in the placement window (opened the
  // first time, brought up again after).
  virtual void ShowPlacement(const PlacementPicture& picture) = 0;
  // Ends the program (the batch, if any, has ended).
  virtual void Quit() = 0;

  // The pane keeps a bounded number of lines: takes its oldest lines off the top (below the
  // marker line, which is not counted) and shows the marker line as the pane's first,
  // DroppedLinesText(dropped), dropped being every line no longer shown since the window
  // opened.
  virtual void TrimPane(uint64_t /*oldest_lines*/, uint64_t /*dropped*/) {}
  // The most lines the pane holds (asked once, when the session is made): a pane that pays
  // for every line it holds keeps fewer.
  virtual uint64_t PaneLineLimit() const { return kPaneLineLimit; }
  // The progress's words beside its bar ("12.0 of 512.0 MiB, 80.1 MiB/s"); empty when idle.
  virtual void ShowProgressText(const std::string& /*text*/) {}
  // The status line at the foot, and the colour of the pane's last line: a run going on, one
  // that finished, or one that stopped at a failure or the user's stop.
  virtual void ShowResult(const RunResult& /*result*/) {}
  // The error list: every error and warning of the run so far, in order (a new run empties it).
  virtual void ShowDiagnosticList(const std::vector<DiagnosticRow>& /*rows*/) {}
  // Whether the input line sends to a running program now (enabled, with End input) or not.
  virtual void ShowInputOpen(bool /*open*/) {}
  // What the window offers after a run (Run Again, Save Log, Open Output Folder, Open Report).
  virtual void ShowOffers(const RunOffers& /*offers*/) {}
  // The save-file dialog, the first filter preselected: the chosen path, or nothing on cancel.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& /*title*/,
                                                    const std::vector<FileFilter>& /*filter*/,
                                                    const std::string& /*folder*/) {
    return std::nullopt;
  }
  // Opens a file or a folder with the program the system has for it; false when it can't.
  virtual bool OpenWithSystem(const std::string& /*path*/) { return false; }
  // Starts a program with its arguments (the first is the program), not waiting for it; false
  // when it can't be started.
  virtual bool StartProgram(const std::vector<std::string>& /*arguments*/) { return false; }
  // A new run starts: the placement window (when open) takes the last run's map away, so that
  // it is never read as this run's.
  virtual void ClearPlacement() {}
  // A message box with OK, for a result the user must read (a patch's checks).
  virtual void ShowMessage(const std::string& /*text*/, const std::string& /*caption*/) {}
};

}  // namespace varnoke::gui
