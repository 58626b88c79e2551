// The window's commands beside running a batch: the patch commands, the dry run, dropped
// files, the log, opening what a run wrote, the settings.
#include <algorithm>

#include "engine/batch/patch_run.h"
#include "engine/dry_run_platform.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "gui/diagnostic_rows.h"
#include "gui/line_paths.h"
#include "gui/session.h"
#include "platform/scratch_folder.h"

namespace varnoke::gui {

namespace {

// True when the name ends in ending, whatever the case of its letters.
bool EndsWith(const std::string& name, std::string_view ending) {
  // The size test comes first, as the subtraction would wrap for a name shorter than the ending.
  // The ending itself is not folded, so it must be given folded, as .ips is.
  return name.size() >= ending.size() &&
         FoldedCase(std::string_view(name).substr(name.size() - ending.size())) == ending;
}

std::string FirstLineOf(std::string_view text) {
  // Without a line feed find gives npos, and substr then takes the whole text.
  return std::string(text.substr(0, text.find('\n')));
}

bool IsPatchName(const std::string& name) {
  return EndsWith(name, ".ips") || EndsWith(name, ".bps");
}

const std::vector<FileFilter>& AllFiles() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<FileFilter> filter = {{msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  return filter;
}

}  // namespace

// The thread gets an engine of its own, so engine_ isn't used by the work and keeps its state.
// Both engines share front_ and tracked_, which is why output, errors, a stop and the offers work
// as they do for a batch. done is called after Finished, when the state is Idle again and the rows
// are drained; a null done is skipped.
bool Session::StartWork(const std::string& label, std::function<int(Engine&)> work,
                        std::function<void(int)> done) {
  if (state_ != RunState::Idle) return false;
  if (batch_.joinable()) batch_.join();
  // This turns logging_ on, so the drain below puts a line the caller wrote beforehand, such as
  // StartDryRun's opening line, into the new run's log.
  ResetRun();
  work_label_ = label;
  DrainOutput();
  SetState(RunState::Running);
  window_.ShowResult({RunOutcome::Running, Format(msg::kStatusRunningFormat, label.c_str()), 0});
  // The work's engine starts where the session's is, with its options (read here, while idle).
  EngineOptions options = engine_.options();
  // Copied on the window thread with the options, so that the worker needn't read engine_.
  std::string folder = engine_.WorkingFolder();
  batch_ = std::thread([this, options, folder, work = std::move(work), done = std::move(done)] {
    Engine engine(front_, tracked_, options);
    [[maybe_unused]] Status entered = engine.ChangeWorkingFolder(folder);  // else the start
    int status = work(engine);
    bridge_.Post([this, status, done] {
      // Read before Finished, which calls Quit when a close is pending; after that the task
      // touches nothing more of the session.
      bool closing = close_pending_;
      Finished(status);
      if (closing) return;
      if (done) done(status);
      RunEnded();
    });
  });
  return true;
}

// Reached through ResetRun, so both kinds of run start without a last written file or report, and
// the two open commands do nothing until the run writes one.
void Session::RunStarting() {
  tracked_.Forget();
}

void Session::RunEnded() {
  window_.ShowOffers(CurrentOffers());
}

// RunAgain follows the recent list, which UseSettings may have filled before any run. The other
// three depend on the last run, as ResetRun empties the log and forgets the written files.
RunOffers Session::CurrentOffers() const {
  RunOffers offers;
  offers.RunAgain = !recent_.Paths().empty();
  offers.SaveLog = !LogText().empty();
  offers.OpenOutputFolder = tracked_.LastWritten().has_value();
  offers.OpenReport = tracked_.LastReport().has_value();
  return offers;
}

std::string Session::RunFolder() const {
  // The engine's own folder moves while a batch runs: then the batch's folder.
  if (state_ == RunState::Idle) return engine_.WorkingFolder();
  // The front of the list is the running batch's file, because StartBatch adds it before the state
  // becomes Running.
  if (!recent_.Paths().empty()) return FolderOf(recent_.Paths().front(), platform_.Style());
  return engine_.WorkingFolder();
}

// Takes the first row of Error level and skips warnings. Work that ended without an error row, as
// a stopped one may, gets the first line of the general message instead.
std::string Session::FirstErrorLine() {
  for (const DiagnosticRow& row :
       DiagnosticRows(front_.Diagnostics(), RunFolder(), platform_.Style())) {
    if (row.Level == Severity::Error) return row.Text;
  }
  return FirstLineOf(msg::kBatchStopped);
}

// The text is in the pane before the box opens, so it can be read there behind the box and after
// it is closed.
void Session::TellPatchResult(const std::string& text) {
  buffer_.WriteLine(text);
  DrainOutput();
  window_.ShowMessage(text, msg::kPatchResultCaption);
}

// The settings.

void Session::UseSettings(const std::string& path) {
  // Set first, because SaveSettings does nothing without a path.
  settings_path_ = path;
  std::vector<uint8_t> bytes;
  // A file that is missing or can't be read is an empty one: the window starts afresh.
  settings_ = Failed(platform_.ReadWholeFile(path, bytes))
                  ? Settings()
                  : ParseSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                   bytes.size()));
  recent_.Load(settings_.Recent);
  // Set after Load, though Load wouldn't call it: from here on each Add, by a batch or a dry run,
  // writes the file.
  recent_.OnAdd([this] { SaveSettings(); });
  window_.ShowRecentFiles(recent_.Paths());
}

void Session::SaveSettings() {
  if (!settings_path_) return;
  // The recent list is the one part replaced; the rest, such as the editor command, goes back as
  // it was read.
  settings_.Recent = recent_.Paths();
  std::string text = SettingsText(settings_);
  const std::string& path = *settings_path_;
  PlatformReason why;
  // The folders on its way that are missing, the innermost first, are made outermost first.
  std::vector<std::string> missing;
  // For /a/b/c/settings with just /a there, missing becomes /a/b/c, /a/b, and the loop below makes
  // /a/b and then /a/b/c. The walk ends at an existing folder, at an empty name, or at a folder
  // that is its own parent, which would otherwise loop forever.
  for (std::string folder = FolderOf(path, platform_.Style());
       !folder.empty() && !platform_.ExistingFolder(folder);) {
    missing.push_back(folder);
    std::string parent = FolderOf(folder, platform_.Style());
    if (parent == folder) break;
    folder = parent;
  }
  bool made = true;
  // Stops at the first folder that can't be made, since those inside it would fail too.
  for (auto folder = missing.rbegin(); made && folder != missing.rend(); ++folder) {
    made = !Failed(platform_.MakeDirectory(*folder, &why));
  }
  // Skipped when a folder couldn't be made, so that why still tells that failure and not a later
  // one.
  std::unique_ptr<OutputFile> out =
      made ? platform_.CreateOutput(path, text.size(), &why) : nullptr;
  bool written = out != nullptr;
  if (written) {
    // Commit is reached only after a successful Write. Neither call fills why, so a failure of
    // either is told as an I/O error.
    written = !Failed(out->Write(
                  std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) &&
              !Failed(out->Commit());
    if (!written) why = ReasonOf(ReasonCode::IoError);
  }
  if (written) {
    settings_failure_told_ = false;
    return;
  }
  // Told once, not at every batch run, until writing works again.
  if (settings_failure_told_) return;
  // Set before the message goes out; a later successful write clears it, so the next failure is
  // told again.
  settings_failure_told_ = true;
  buffer_.Write(Format(msg::kSettingsNotWritten, path.c_str(), ReasonText(why).c_str()),
                TextKind::Diagnostic);
  DrainOutput();
}

// Run Again and the dry run.

void Session::RunAgainCommand() {
  if (state_ != RunState::Idle || recent_.Paths().empty()) return;
  // A copy, not a reference: Add rearranges the list while the path is still in use.
  std::string path = recent_.Paths().front();
  // The last run was this dry run when no file has been run since it.
  if (dry_run_additions_ != 0 && recent_.Additions() == dry_run_additions_) {
    StartDryRun(path);
  } else {
    StartBatch(path);
  }
}

// Asks once: Cancel ends the command without the abort question that RunBatchCommand puts.
void Session::DryRunCommand() {
  if (state_ != RunState::Idle) return;
  const std::vector<FileFilter> filter = {{msg::kTxtFilesDisplay, msg::kTxtFilesPattern},
                                          {msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  std::optional<std::string> path = window_.ChooseFile(msg::kDryRunTitle, filter, DialogFolder());
  if (path && !path->empty()) StartDryRun(*path);
}

bool Session::StartDryRun(const std::string& path) {
  // StartWork tests this too, but only after the list, the count and the opening line would have
  // been changed.
  if (state_ != RunState::Idle) return false;
  recent_.Add(path);
  // Taken after Add, so that it includes this run; RunAgainCommand compares against it.
  dry_run_additions_ = recent_.Additions();
  window_.ShowRecentFiles(recent_.Paths());
  buffer_.WriteLine(msg::kStartBatch);
  // The listing names the files as relative names take them, so that a double-click opens them.
  std::string base = engine_.WorkingFolder();
  // The work runs the batch in a second engine over a DryRunPlatform, whose files go to a scratch
  // folder, and then reports what that platform gathered. path and base are copied in, as the work
  // outlives this call.
  return StartWork(
      path,
      [this, path, base](Engine& engine) {
        // Stays 1 when no scratch folder could be made, so that the run counts as failed.
        int status = 1;
        ScratchFolder scratch;
        if (!scratch.Made()) {
          engine.Fail(Msg(MessageId::NoScratchFolder, scratch.Place(), scratch.Why()));
          engine.EndFailure();
        } else {
          // Over the session's own platform: the scratch files are no output of the run.
          DryRunPlatform dry(platform_, scratch.Path());
          {
            // It shares the outer engine's front, so the batch's output and questions reach the
            // window as usual. The inner block destroys this engine before ReportDryRun reads dry,
            // which must outlive it.
            Engine dry_engine(engine.front(), dry, engine.options());
            [[maybe_unused]] Status entered =
                dry_engine.ChangeWorkingFolder(engine.WorkingFolder());
            status = dry_engine.RunBatchFile(path);
          }
          ReportDryRun(dry, engine.front(), base);
        }
        // StartWork writes no closing line, so the work does it, whether or not the batch could
        // run.
        engine.front().WriteOutput(msg::kEndBatch);
        return status;
      },
      nullptr);
}

// The patch commands.

void Session::ApplyPatchCommand() {
  // A cancelled or empty choice in either dialog ends the command with nothing started. The second
  // dialog opens in the patch's folder, where the original is likely to be.
  if (state_ != RunState::Idle) return;
  const std::vector<FileFilter> filter = {{msg::kPatchFilesDisplay, msg::kPatchFilesPattern},
                                          {msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  std::optional<std::string> patch =
      window_.ChooseFile(msg::kPatchFileTitle, filter, DialogFolder());
  if (!patch || patch->empty()) return;
  std::optional<std::string> original =
      window_.ChooseFile(msg::kPatchOriginalTitle, AllFiles(), FolderOf(*patch, platform_.Style()));
  if (!original || original->empty()) return;
  StartApplyPatch(*patch, *original);
}

// The target's name is fixed before the thread starts, so the work that writes it and the message
// that names it agree. The work's status carries the outcome to done: 0 for an applied BPS patch,
// 3 for another applied patch, 1 when applying failed and 2 when the target is one of the inputs.
bool Session::StartApplyPatch(const std::string& patch, const std::string& original) {
  if (state_ != RunState::Idle) return false;
  std::string target = DefaultPatchedName(patch, original, platform_.Style());
  return StartWork(
      patch,
      [patch, original, target](Engine& engine) {
        // Never written over a file it is made from ("game.bps" on "game.gba" names the original).
        for (const std::string& input : {patch, original}) {
          // Tested before ApplyPatchFiles runs, so a refused target is left untouched.
          if (NamesSameFile(engine, target, input)) {
            engine.Fail(Msg(MessageId::OutputIsInput, target, input));
            engine.EndFailure();
            return 2;
          }
        }
        engine.StartCommand();
        Status status = ApplyPatchFiles(engine, patch, original, target);
        engine.EndFailure();
        if (Failed(status)) return 1;
        return IsBpsPatchFile(engine, patch) ? 0 : 3;
      },
      [this, target](int status) {
        // The state is Idle by now, so RunFolder gives engine_'s folder, the one StartWork handed
        // to the work; a relative target is therefore named where it was written.
        std::string full = AbsolutePath(target, RunFolder(), platform_.Style());
        if (status == 0 || status == 3) {
          TellPatchResult(
              Format(status == 0 ? msg::kPatchAppliedBps : msg::kPatchAppliedIps, full.c_str()));
        } else {
          TellPatchResult(Format(msg::kPatchNotApplied, FirstErrorLine().c_str()));
        }
      });
}

// Three choices in a row, and leaving one of them empty ends the command. The second and third
// dialogs open in the original's folder.
void Session::CreatePatchCommand() {
  if (state_ != RunState::Idle) return;
  std::optional<std::string> original =
      window_.ChooseFile(msg::kPatchOriginalTitle, AllFiles(), DialogFolder());
  if (!original || original->empty()) return;
  std::string folder = FolderOf(*original, platform_.Style());
  std::optional<std::string> modified =
      window_.ChooseFile(msg::kPatchModifiedTitle, AllFiles(), folder);
  if (!modified || modified->empty()) return;
  const std::vector<FileFilter> filter = {{msg::kBpsFilesDisplay, msg::kBpsFilesPattern},
                                          {msg::kIpsFilesDisplay, msg::kIpsFilesPattern}};
  std::optional<std::string> patch = window_.ChooseSaveFile(msg::kPatchSaveTitle, filter, folder);
  if (!patch || patch->empty()) return;
  StartMakePatch(*original, *modified, *patch);
}

// The name game becomes game.bps and game.txt becomes game.txt.bps, while game.IPS stays as it is,
// since the ending's case doesn't matter. The completed name is the one checked against the
// inputs, written and shown.
bool Session::StartMakePatch(const std::string& original, const std::string& modified,
                             const std::string& patch) {
  if (state_ != RunState::Idle) return false;
  // The ending chooses the format; a name without one is a BPS patch, the one with checks.
  std::string target = IsPatchName(patch) ? patch : patch + ".bps";
  return StartWork(
      target,
      [original, modified, target](Engine& engine) {
        // Both inputs are checked before anything is written, so a patch can't replace a file it
        // is made from.
        for (const std::string& input : {original, modified}) {
          if (NamesSameFile(engine, target, input)) {
            engine.Fail(Msg(MessageId::OutputIsInput, target, input));
            engine.EndFailure();
            return 2;
          }
        }
        engine.StartCommand();
        Status status = MakePatchFiles(engine, original, modified, target, std::string());
        engine.EndFailure();
        return Failed(status) ? 1 : 0;
      },
      [this, target](int status) {
        // Unlike applying, making a patch has a single success status, whatever the format.
        if (status == 0) {
          std::string full = AbsolutePath(target, RunFolder(), platform_.Style());
          TellPatchResult(Format(msg::kPatchMade, full.c_str()));
        } else {
          TellPatchResult(Format(msg::kPatchNotMade, FirstErrorLine().c_str()));
        }
      });
}

// One patch asks for its original, and a patch with one other file is applied to it. Anything else
// starts the first path as a batch, and further paths are ignored. False also comes back when the
// original's dialog is cancelled.
bool Session::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty() || state_ != RunState::Idle) return false;
  if (paths.size() == 1 && IsPatchName(paths[0])) {
    std::optional<std::string> original = window_.ChooseFile(msg::kPatchOriginalTitle, AllFiles(),
                                                             FolderOf(paths[0], platform_.Style()));
    if (!original || original->empty()) return false;
    return StartApplyPatch(paths[0], *original);
  }
  // True when exactly one of the two is a patch, so they may be dropped in either order.
  if (paths.size() == 2 && IsPatchName(paths[0]) != IsPatchName(paths[1])) {
    bool first = IsPatchName(paths[0]);
    return StartApplyPatch(first ? paths[0] : paths[1], first ? paths[1] : paths[0]);
  }
  return StartBatch(paths.front());
}

// The log and what the runs wrote.

void Session::SaveLogCommand() {
  const std::vector<FileFilter> filter = {{msg::kLogFilesDisplay, msg::kLogFilesPattern},
                                          {msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  // Output still waiting for the interval's end goes into the log first.
  DrainOutput();
  std::optional<std::string> path =
      window_.ChooseSaveFile(msg::kSaveLogTitle, filter, DialogFolder());
  if (!path || path->empty()) return;
  // Taken after the dialog, so that text logged while it was open is saved too.
  std::string text = LogText();
  PlatformReason why;
  std::unique_ptr<OutputFile> out = platform_.CreateOutput(*path, text.size(), &why);
  if (out) {
    if (!Failed(
            out->Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) &&
        !Failed(out->Commit())) {
      return;
    }
    // CreateOutput gives its own reason when it fails; this one is for a file that was created but
    // not written or committed.
    why = ReasonOf(ReasonCode::IoError);
  }
  window_.ShowMessage(Format(msg::kSaveLogFailed, path->c_str(), ReasonText(why).c_str()),
                      msg::kSaveLogCaption);
}

void Session::OpenOutputFolderCommand() {
  // Empty until a run has written a file, so the command does nothing before that.
  std::optional<std::string> written = tracked_.LastWritten();
  if (!written) return;
  std::string folder = FolderOf(*written, platform_.Style());
  if (!window_.OpenWithSystem(folder)) {
    window_.ShowMessage(Format(msg::kOpenFailed, folder.c_str()), msg::kOpenFailedCaption);
  }
}

void Session::OpenReportCommand() {
  std::optional<std::string> report = tracked_.LastReport();
  if (!report) return;
  if (!window_.OpenWithSystem(*report)) {
    window_.ShowMessage(Format(msg::kOpenFailed, report->c_str()), msg::kOpenFailedCaption);
  }
}

// Candidates are tried in the order PathCandidates gives them, and the first that exists decides.
// If the system can't open it the result is false, and no further candidate is tried.
bool Session::OpenPathAt(const std::string& line, size_t column) {
  std::string folder = RunFolder();
  for (const std::string& candidate : PathCandidates(line, column)) {
    // Windows finds a name with dots or blanks after it as the name without them: the one a
    // sentence ends with ("Report written to C:\out\Report.txt.") is tried without its dot.
    if (platform_.Style() == PathStyle::Windows && !candidate.empty() &&
        (candidate.back() == '.' || candidate.back() == ' ')) {
      continue;
    }
    // A relative name is taken against the run's folder, not the program's own.
    std::string full = AbsolutePath(candidate, folder, platform_.Style());
    if (platform_.ExistingFolder(full) || platform_.IdentityOf(full)) {
      return window_.OpenWithSystem(full);
    }
  }
  return false;
}

// The rows are built again from the diagnostics, and index counts into them as into the list on
// show, so both must keep the same order. An index past the end, or a row without a file, does
// nothing.
void Session::OpenDiagnostic(size_t index) {
  std::vector<DiagnosticRow> rows =
      DiagnosticRows(RunDiagnostics(), RunFolder(), platform_.Style());
  if (index >= rows.size() || rows[index].File.empty()) return;
  const DiagnosticRow& row = rows[index];
  // With an editor set, a failure is told and the system's opener isn't tried instead.
  if (!settings_.Editor.empty()) {
    std::optional<std::vector<std::string>> arguments =
        EditorArguments(settings_.Editor, row.File, row.Line);
    // A command that gives no arguments and a program that doesn't start end in the same message.
    if (!arguments || !window_.StartProgram(*arguments)) {
      window_.ShowMessage(Format(msg::kEditorFailed, settings_.Editor.c_str()),
                          msg::kOpenFailedCaption);
    }
    return;
  }
  // The system's opener can't be told the line: the script opens at its start.
  if (!window_.OpenWithSystem(row.File)) {
    window_.ShowMessage(Format(msg::kOpenFailed, row.File.c_str()), msg::kOpenFailedCaption);
  }
}

}  // namespace varnoke::gui
