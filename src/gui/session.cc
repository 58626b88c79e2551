/*
 * Runs batches on a worker thread and keeps the window's state, output and error list up to date
 * from the window thread. The worker writes through front_ and posts tasks through bridge_;
 * DrainOutput then moves the text from buffer_ to the log and the pane, and new diagnostics to the
 * error list. A run goes from ResetRun through Running, perhaps WaitingForAnswer or Stopping, to
 * Finished, which joins the thread and makes the session Idle again.
 */
#include "gui/session.h"

#include <algorithm>

#include "engine/messages.h"
#include "engine/output.h"
#include "engine/progress_text.h"
#include "gui/usage_text.h"

namespace varnoke::gui {

// Members are built in the header's order: front_ takes buffer_ and bridge_, and engine_ takes
// front_ and tracked_, so those declarations must stay ahead of their users.
Session::Session(Window& window, Platform& platform, Poster post, Scheduler later)
    : window_(window),
      platform_(platform),
      bridge_(std::move(post)),
      front_(*this, buffer_, bridge_, platform),
      // The GUI always draws the placement: Report.svg beside Report.txt, and its window.
      engine_(front_, tracked_, {.Map = true}),
      later_(std::move(later)),
      pane_(window.PaneLineLimit()) {}

Session::~Session() {
  if (batch_.joinable()) {
    // The window is gone: the batch stops, and whatever it still asks gets no answer.
    front_.RequestStop();
    // Closed before the join, since a batch still waiting for an answer would keep its thread from
    // ending.
    bridge_.Close();
    batch_.join();
  }
  bridge_.Close();
}

void Session::ShowUsage(const std::string& console, const std::string& gui) {
  for (const std::string& row : UsageRows(console, gui)) buffer_.WriteLine(row);
  DrainOutput();
}

std::string Session::DialogFolder() const {
  // The folder of the batch file run last, else the working folder.
  if (!recent_.Paths().empty()) {
    const std::string& last = recent_.Paths().front();
    size_t separator = last.find_last_of(platform_.Style() == PathStyle::Windows ? "\\/" : "/");
    if (separator != std::string::npos) return last.substr(0, separator + (separator == 0));
  }
  return engine_.WorkingFolder();
}

void Session::RunBatchCommand() {
  if (state_ != RunState::Idle) return;
  const std::vector<FileFilter> filter = {{msg::kTxtFilesDisplay, msg::kTxtFilesPattern},
                                          {msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  for (;;) {
    std::optional<std::string> path =
        window_.ChooseFile(msg::kBatchFileTitle, filter, DialogFolder());
    if (path && !path->empty()) {
      StartBatch(*path);
      return;
    }
    if (!window_.AskOkCancel(msg::kAbortOperation, msg::kUserCancellation)) return;
  }
}

bool Session::StartBatch(const std::string& path) {
  if (state_ != RunState::Idle) return false;
  // Assigning a new thread over a joinable one would end the program through std::terminate.
  if (batch_.joinable()) batch_.join();
  ResetRun();
  ran_batch_ = true;
  recent_.Add(path);
  window_.ShowRecentFiles(recent_.Paths());
  buffer_.WriteLine(msg::kStartBatch);
  DrainOutput();
  SetState(RunState::Running);
  size_t separator = path.find_last_of(platform_.Style() == PathStyle::Windows ? "\\/" : "/");
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  window_.ShowResult({RunOutcome::Running, Format(msg::kStatusRunningFormat, name.c_str()), 0});
  ShowOffers();
  // The thread has its own copy of path, as the caller's string may be gone before the batch ends.
  // The closing line is written before Finished is posted, whose drain still logs it.
  batch_ = std::thread([this, path] {
    int status = engine_.RunBatchFile(path);
    // Whatever the result, the run ends with the closing line.
    front_.WriteOutput(msg::kEndBatch);
    bridge_.Post([this, status] { Finished(status); });
  });
  return true;
}

// The drain comes before logging_ goes off, so the run's last text is logged, and before ResultOf,
// which reads the rows_ it completes.
void Session::Finished(int status) {
  if (batch_.joinable()) batch_.join();
  DrainOutput();
  logging_ = false;
  log_.Compact();
  key_reply_.reset();
  window_.ShowProgressText("");
  window_.ShowResult(ResultOf(status));
  SetState(RunState::Idle);
  ShowOffers();
  if (close_pending_) window_.Quit();
}

// Status 0 counts as finished even when a stop was asked for too late; with any other status a
// stop request outranks the error rows.
RunResult Session::ResultOf(int status) {
  if (status == 0) {
    auto warnings = std::count_if(rows_.begin(), rows_.end(), [](const DiagnosticRow& row) {
      return row.Level == Severity::Warning;
    });
    if (warnings == 0) return {RunOutcome::Finished, msg::kStatusFinished, status};
    return {RunOutcome::Finished,
            Format(msg::kStatusFinishedWarningsFormat, static_cast<int>(warnings)), status};
  }
  if (front_.StopRequested()) return {RunOutcome::Stopped, msg::kStatusStoppedByUser, status};
  // The first error says why it stopped (a warning, when strict mode stopped on one).
  auto why = std::find_if(rows_.begin(), rows_.end(),
                          [](const DiagnosticRow& row) { return row.Level == Severity::Error; });
  if (why == rows_.end()) why = rows_.begin();
  // Declared out here so that row has something to refer to when nothing was reported.
  DiagnosticRow none;
  const DiagnosticRow& row = why == rows_.end() ? none : *why;
  if (row.Place.empty()) {
    return {RunOutcome::Failed, Format(msg::kStatusFailedFormat, row.Text.c_str(), status), status};
  }
  return {RunOutcome::Failed,
          Format(msg::kStatusStoppedAtFormat, row.Place.c_str(), row.Text.c_str(), status), status};
}

void Session::ShowOffers() {
  window_.ShowOffers(CurrentOffers());
}

// front_'s diagnostics and rows_ must be emptied together, because DrainDiagnostics uses the size
// of rows_ as its place in front_'s list. A stop left over from the last run would make ResultOf
// call a failure a stop.
void Session::ResetRun() {
  front_.ClearStop();
  front_.ClearDiagnostics();
  std::vector<DiagnosticRow>().swap(rows_);
  window_.ShowDiagnosticList(rows_);
  log_.Clear();
  logging_ = true;
  RunStarting();
  window_.ClearPlacement();
}

// The request is made before CancelWaiting, so that a batch released from a wait finds it. With
// key_reply_ dropped, a later key press answers nothing.
void Session::StopCommand() {
  if (state_ != RunState::Running && state_ != RunState::WaitingForAnswer) return;
  front_.RequestStop();
  key_reply_.reset();
  bridge_.CancelWaiting();
  SetState(RunState::Stopping);
}

bool Session::CloseRequested() {
  if (state_ == RunState::Idle) return true;
  // Set even when the batch is already Stopping and StopCommand does nothing; Finished then calls
  // Quit.
  close_pending_ = true;
  StopCommand();
  return false;
}

bool Session::KeyPressed() {
  if (!key_reply_) return false;
  key_reply_->Send(true);
  key_reply_.reset();
  if (state_ == RunState::WaitingForAnswer) SetState(RunState::Running);
  return true;
}

void Session::DrainOutput() {
  std::vector<TextRun> runs = buffer_.Take();
  output_due_ = false;
  if (!runs.empty()) {
    if (logging_) {
      // Logged ahead of pane_.Add, so that the log has the text from before any trimming.
      for (const TextRun& run : runs) log_.Append(run.Text);
    }
    PaneLines::Trim trim = pane_.Add(runs);
    if (trim.Needed) window_.TrimPane(trim.OldestLines, trim.Dropped);
    if (!runs.empty()) window_.ShowOutput(runs);
  }
  DrainDiagnostics();
}

// With an interval of 50 ms, writes at 0, 10 and 30 ms are shown at 0 and at about 50.
void Session::OutputWritten() {
  if (!later_) {
    DrainOutput();
    return;
  }
  if (output_resting_) {
    output_due_ = true;
    return;
  }
  DrainOutput();
  RestOutput();
}

void Session::RestOutput() {
  output_resting_ = true;
  std::weak_ptr<int> life = life_;
  later_(kOutputIntervalMs, [this, life] {
    // Checked before any member is touched, as this may point to a destroyed session by now.
    if (life.expired()) return;
    output_resting_ = false;
    if (!output_due_) return;
    DrainOutput();
    RestOutput();
  });
}

void Session::DrainDiagnostics() {
  // With 3 rows already taken, this asks for those from index 3 on.
  std::vector<DiagnosticRow> rows = front_.RowsFrom(rows_.size());
  if (rows.empty()) return;
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  window_.ShowDiagnosticList(rows_);
}

void Session::DrainProgress() {
  uint64_t done;
  uint64_t total;
  double seconds;
  front_.TakeProgress(done, total, seconds);
  // Progress posted before the end can arrive after Finished, and would bring back the text it
  // cleared.
  if (state_ == RunState::Idle) return;
  window_.ShowProgress(done, total);
  window_.ShowProgressText(done >= total ? std::string() : ProgressText(done, total, seconds));
}

void Session::ShowPlacement(const PlacementPicture& picture) {
  DrainOutput();
  window_.ShowPlacement(picture);
}

void Session::SetState(RunState state) {
  state_ = state;
  window_.ShowState(state, EnabledCommands(state));
}

template <class T>
void Session::Answer(const Reply<T>& reply, const std::function<T()>& ask) {
  if (!reply.Pending()) return;  // the batch stopped waiting (a stop) before this came
  DrainOutput();                 // what the batch wrote before it asked shows first
  SetState(RunState::WaitingForAnswer);
  T answer = ask();
  // A stop during ask has set Stopping, which must not turn back into Running.
  if (state_ == RunState::WaitingForAnswer) SetState(RunState::Running);
  reply.Send(std::move(answer));
}

// The template's body is in this file, so the types other files use must be instantiated here.
template void Session::Answer<bool>(const Reply<bool>&, const std::function<bool()>&);
template void Session::Answer<std::optional<std::string>>(
    const Reply<std::optional<std::string>>&, const std::function<std::optional<std::string>()>&);

// Unlike Answer this returns at once: key_reply_ holds the wait until KeyPressed answers it, or
// StopCommand or Finished drops it.
void Session::AwaitKey(const Reply<bool>& reply) {
  if (!reply.Pending()) return;
  DrainOutput();
  key_reply_ = reply;
  SetState(RunState::WaitingForAnswer);
}

std::string Session::LogText() const {
  return log_.Text();
}

void Session::SendInput(const std::string& line) {
  // While no program reads, what is typed goes nowhere.
  if (front_.SendInput(line)) DrainOutput();
}

void Session::EndInput() {
  front_.EndInput();  // does nothing while no program runs
}

}  // namespace varnoke::gui
