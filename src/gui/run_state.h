// Where the window is with a batch, and which menu commands that allows.
#pragma once

namespace varnoke::gui {

enum class RunState {
  Idle,              // no batch: a batch may be started
  Running,           // a batch runs on its own thread
  WaitingForAnswer,  // the batch waits for the user (a dialog, a question, a key)
  Stopping,          // the user asked the batch to stop; it has not ended yet
};

// Which menu commands can be chosen.
struct MenuEnablement {
  bool RunBatch;  // Run Batch, Run Again, Dry Run, the recent batch files, the Patch menu
  bool Stop;
  bool Exit;
  bool Documentation;
  bool About;
  bool operator==(const MenuEnablement&) const = default;
};

// What the window offers after a run, besides the menu the run state allows: each is there
// once the run has given it.
struct RunOffers {
  bool RunAgain = false;          // F5: a batch has been run
  bool SaveLog = false;           // the run's text can be written out
  bool OpenOutputFolder = false;  // the run wrote a file
  bool OpenReport = false;        // the run wrote a Report.txt
  bool operator==(const RunOffers&) const = default;
};

// One batch at a time: Run Batch only when idle, Stop only while a batch runs and has not been
// asked to stop yet. Exit, Documentation and About are always there (Exit stops a batch first).
MenuEnablement EnabledCommands(RunState state);

}  // namespace varnoke::gui
