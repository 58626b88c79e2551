// The engine: what batch runs share, its own working folder, and the entry that runs a batch
// script. This header is the shared base's: it names the subsystems' types by declaration only,
// and the members that need their definitions are in batch/engine_batch.cc.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/platform.h"
#include "engine/progress.h"
#include "engine/status.h"

namespace varnoke {

class FrontEnd;
struct BatchState;
struct InjectorTables;
struct ScriptBuffer;

// Batch scripts may run each other this deep; the call beyond fails like a missing script.
constexpr int kMaxBatchNesting = 64;
// One run from the front end runs at most this many batch scripts, itself and every nested one
// counted (also those the depth turned away): scripts that run each other without end (one
// that runs itself twice would make 2^64 runs under the depth limit) end the whole run.
constexpr uint32_t kMaxBatchRuns = 100000;
// The batch scripts running inside each other may hold this many bytes together; the one that
// would take them past it fails like a missing script.
constexpr uint64_t kBatchScriptBudget = uint64_t{1} << 30;
// The size from which an include is written from its file rather than read into memory.
constexpr uint64_t kIncludeStretchFrom = uint64_t{1} << 20;
// Statements an injector pass goes through between two looks at the stop request: a few
// milliseconds of work even when each statement draws a warning.
constexpr uint32_t kStopCheckStatements = 4096;

// How an engine works, as a front end or a test sets it; the defaults are the program's.
struct EngineOptions {
  // Strict mode: a warning, a nested batch that stops early or a failing Extern stops the batch.
  bool Strict = false;
  // The placement map: each report's picture also goes to "Report.svg" and to ShowPlacement.
  bool Map = false;
  // Progress of long file work reaches the front end at most this often.
  std::chrono::steady_clock::duration ProgressInterval = std::chrono::milliseconds(200);
  // The batch scripts running inside each other may hold this many bytes together.
  uint64_t BatchScriptBudget = kBatchScriptBudget;
  // One run from the front end may run this many batch scripts.
  uint32_t BatchRunLimit = kMaxBatchRuns;
  // File work moves this many bytes between two looks at the stop request.
  uint64_t StopCheckBlock = kStopCheckBlock;
  // An injector pass goes through this many statements between two looks at it.
  uint32_t StopCheckStatements = kStopCheckStatements;
  // An include of at least this many bytes stays in its file until the image is written.
  uint64_t IncludeStretchFrom = kIncludeStretchFrom;
};

class Engine {
 public:
  // The working folder starts as the process's; the process's own is never changed.
  Engine(FrontEnd& front, Platform& platform, EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs a batch script: 0 when it ran to its end, 1 when it stopped early (a message has
  // been written). A call from the front end starts a new run; the call that would take a run
  // past options().BatchRunLimit batch scripts ends the whole run.
  int RunBatchFile(const std::string& path);

  FrontEnd& front() { return front_; }
  Platform& platform() { return platform_; }
  // The options: set before a run (or between runs), read by every part of the engine.
  EngineOptions& options() { return options_; }
  const EngineOptions& options() const { return options_; }

  // The folder that relative paths are taken against: set by WorkPath and by entering and
  // leaving a batch script.
  const std::string& WorkingFolder() const { return working_folder_; }
  // Moves the working folder to an existing folder (relative paths taken against the current
  // one); Failed, and the folder stays, when there is none (nothing is written).
  Status ChangeWorkingFolder(const std::string& path);
  // The path as the platform gets it: a relative path taken against the working folder.
  std::string Absolute(const std::string& path) const;
  // The full path of the script a diagnostic's place names, while the run goes on: a running
  // batch script's name taken against the folder it was named in, any other name as Absolute.
  std::string ScriptPath(const std::string& name) const;

  // Asks the front end whether the user wants the batch stopped. The first time the answer is
  // yes it writes "Batch stopped by the user" (and a note for an output the command before
  // put in place); from then on (and once the run was ended by too many batch runs) every check
  // fails quietly, so that every batch of a nest stops.
  Status CheckStop();
  // Ends the run as a stop the user asked for does, when something other than CheckStop saw
  // the stop (a program that Extern ran was stopped): the same message and note, once. Failed.
  Status Stop();
  // The commit point of a command's output (full_path: the file it goes to). A stop asked for
  // before it fails the command (the output is dropped, the target stays). From it on the
  // output is finished whatever comes: a stop asked for meanwhile ends the batch after the
  // command, with a note that the target was written in full. Failed without a stop when the
  // commit fails, and before it when a warning in strict mode is pending (the command then
  // fails for it: no output of a command that was warned about is put in place).
  Status CommitOutput(OutputFile& out, const std::string& full_path);
  // A command starts: no output of it has been committed yet.
  void StartCommand() { committed_.clear(); }
  // True once the run has been ended: by a stop the user asked for, or by too many batch runs.
  bool Stopped() const { return stopped_; }

  // Diagnostics. Report is the one way a diagnostic reaches the front end, and the one place
  // of strict mode: a warning reported in strict mode fails the command or the statement it
  // came from (TakeStrictFailure says so). A diagnostic with lines of its own first sends a
  // failure being reported (see Fail), so that the system's lines keep their order.
  void Report(Diagnostic diagnostic);
  // Plain output that is no diagnostic (Echo's text, a program's output), after a failure
  // being reported.
  void Output(std::string_view text);
  // The same for one line: a line feed is added unless the text ends with one.
  void OutputLine(std::string_view text);
  // A failure's lines, the system's own: held until its place is told (DiagnoseBatch or
  // DiagnoseScript complete it), until a line of something else is written, or until the run
  // ends, so that the front end gets a failure and its place as one record. detail, when
  // given, is the file tried and why it can't be used (Unreadable), or what the system said.
  void Fail(Message line);
  void Fail(Message line, Message detail);
  // A failure told by its detail alone (what the system said), on the help line of its place.
  void FailBecause(Message detail);
  // Sends a failure being reported as it stands (no place of a script is known for it).
  void EndFailure();
  // Tells where a running batch script was when something went wrong or looked wrong:
  // "<script>:<line>:<column>: <what>" (and the detail of a failure being reported), at the
  // token the script read last, then "called from <script>:<line>:<column>" for each batch that
  // ran it. A failure being reported gets this place; without one it is an error of its own.
  void DiagnoseBatch(const BatchState& batch, Message what);
  // The same at another place of the batch script.
  void DiagnoseBatch(const BatchState& batch, size_t position, Message what);
  // The same for a place in another script (an inject script): "<location>: <what>".
  void DiagnoseScript(const ScriptBuffer& script, size_t position, Message what);
  // A warning of a likely mistake, at a place of the batch script or of another script: the
  // location, then "warning: <text>".
  void WarnBatch(const BatchState& batch, size_t position, Message text);
  void WarnScript(const ScriptBuffer& script, size_t position, Message text);
  // One of the language's own warnings, stated by a line of the system's ("Undefined
  // reference: ..."), with what, placed in the script, as its help.
  void WarnScript(const ScriptBuffer& script, size_t position, Message line, Message what);
  // A note for the user at the place the running batch reads (or alone when none runs).
  void Note(Message text);
  // A warning that belongs to no place of a script (the placement's): "warning: <text>".
  void Warn(Message text);
  // True after a warning in strict mode, until it is taken: the command or statement it came
  // from commits no output (CommitOutput fails without a message of its own).
  bool StrictFailurePending() const { return strict_failure_; }
  // True once, after a warning in strict mode.
  bool TakeStrictFailure() {
    bool failed = strict_failure_;
    strict_failure_ = false;
    return failed;
  }
  // The detail for a file that can't be read: its full path and what stands there.
  Message Unreadable(const std::string& path);
  // The place of a byte of a running batch script, and the batches that ran it.
  SourceLocation PlaceIn(const BatchState& batch, size_t position) const;
  std::vector<SourceLocation> CallersOf(const BatchState& batch) const;

  // An input that is not there as written (full: a full path): the one file or folder that
  // matches it without regard to the case of its letters, on a system that tells them apart.
  // The name used is said on the diagnostics (unless quiet); several matches are listed there
  // and count as none.
  std::optional<std::string> MatchCase(const std::string& full, bool quiet = false);
  // Where an output goes (full: a full path): into its folder as written, or into the one
  // folder that matches it but for its capitals when that is not there; under its name as
  // written, or the one file there whose name matches it but for its capitals, which it then
  // replaces (said on the diagnostics).
  std::string OutputPath(const std::string& full);
  // Forgets what the engine knows of folders' names (another program may have changed them).
  void ForgetFolderNames() { folder_names_.clear(); }
  // Before an output replaces target: Failed, after "Can't read file <name>: it has changed on
  // disk since it was loaded" and a detail line, when target names the place of source (a full
  // path; name is how messages call it) and the file there now is neither source's own file
  // (identity) nor one this engine wrote there: another program put a file there meanwhile,
  // which the output would overwrite with data from the old one.
  Status CheckStillNamesSource(const std::string& target, const std::string& source,
                               const std::string& name, const FileIdentity& identity);
  // After an output replaced target with data from source (a full path): the file there is
  // this engine's own. Kept only where it will be asked about: at source's place, or at a
  // running batch's loaded file's.
  void NoteWritten(const std::string& target, const std::string& source);

  // The inject script: survives the batch that loaded it and is shared by nested batches.
  ScriptBuffer& InjectScript();
  const ScriptBuffer& InjectScript() const;
  // The files the inject script was assembled from, in order (named when a run fails).
  std::vector<std::string>& InjectScriptFiles();
  const std::vector<std::string>& InjectScriptFiles() const;
  // The tables of the injector run (also seen by expressions between runs).
  InjectorTables& Tables();
  const InjectorTables& Tables() const;
  // How many batch scripts are running inside each other right now.
  int NestingDepth() const { return nesting_depth_; }

 private:
  // RunBatchFile inside a run.
  int RunNestedBatchFile(const std::string& path);

  FrontEnd& front_;
  Platform& platform_;
  EngineOptions options_;
  int nesting_depth_ = 0;
  std::string working_folder_;
  bool stopped_ = false;
  std::string committed_;    // the output the running command put in place, if any
  uint64_t batch_runs_ = 0;  // the batch scripts this run from the front end has started
  bool strict_failure_ = false;
  std::optional<Diagnostic> failure_;  // a failure being reported, not yet sent
  // The names of the folders outputs went to, by folder, each by its name in lower case: read
  // once a batch run (a look for every output would make many small outputs slow), and kept
  // up to date with what this engine writes.
  std::map<std::string, std::unordered_map<std::string, std::vector<std::string>>> folder_names_;
  std::vector<const BatchState*> batches_;  // the running batches, the outermost first
  // The files this engine's outputs put in place, by their place (see SamePlace).
  std::map<std::string, FileIdentity> written_;
  // The inject script, its files and the injector's tables, whose types are the subsystems'.
  struct InjectState;
  std::unique_ptr<InjectState> inject_;
};

}  // namespace varnoke
