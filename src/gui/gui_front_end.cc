/*
 * Carries a batch's output, diagnostics, progress and questions from the batch thread to the
 * window's session, and typed input the other way. Text goes into the shared buffer, and the
 * window is posted to when that buffer was empty before; progress likewise has one post
 * outstanding at a time. Questions hold the batch thread in a bridge call, and none is asked once
 * a stop is requested. Separate mutexes guard the diagnostics with their rows, the progress, and
 * the running program's input.
 */
#include "gui/gui_front_end.h"

#include <memory>

#include "engine/placement/placement_map.h"
#include "gui/session.h"

namespace varnoke::gui {
namespace {

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

void GuiFrontEnd::Written(bool first) {
  if (first) bridge_.Post([this] { session_.OutputWritten(); });
}

void GuiFrontEnd::WriteOutput(std::string_view text) {
  Written(buffer_.Write(text, TextKind::Output));
}

void GuiFrontEnd::Report(const Diagnostic& diagnostic) {
  std::string lines = RenderLines(diagnostic);
  std::optional<DiagnosticRow> row;
  // Notes get no row, so rows_ can be shorter than diagnostics_ and an index into one does not fit
  // the other.
  if (diagnostic.Level != Severity::Note) {
    row.emplace();
    row->Level = diagnostic.Level;
    if (!lines.empty()) {
      row->Text = FirstLine(lines);
    } else if (diagnostic.What) {
      row->Text = FirstLine(RenderMessage(*diagnostic.What));
    }
    if (diagnostic.Place) {
      row->Place = diagnostic.Place->File + ":" + std::to_string(diagnostic.Place->Line);
      // Now, while the engine knows the folder the script was named against.
      row->File = session_.engine_.ScriptPath(diagnostic.Place->File);
      row->Line = static_cast<int>(diagnostic.Place->Line);
    }
  }
  {
    // Stored before the text is written, so that a window told of the text finds the diagnostic
    // and its row already there.
    std::lock_guard<std::mutex> lock(diagnostics_mutex_);
    diagnostics_.push_back(diagnostic);
    if (row) rows_.push_back(std::move(*row));
  }
  bool first = !lines.empty() && buffer_.Write(lines, TextKind::Output);
  std::string help = RenderHelp(diagnostic);
  // Write stands left of || so that it runs even when first is already true. Its result counts
  // too: the window may have emptied the buffer between the two writes.
  if (!help.empty()) first = buffer_.Write(help, TextKind::Diagnostic) || first;
  Written(first);
}

std::vector<Diagnostic> GuiFrontEnd::Diagnostics() {
  std::lock_guard<std::mutex> lock(diagnostics_mutex_);
  return diagnostics_;
}

std::vector<DiagnosticRow> GuiFrontEnd::RowsFrom(size_t first) {
  std::lock_guard<std::mutex> lock(diagnostics_mutex_);
  // An index at or past the end gives no rows; with 5 rows, 3 gives the last two.
  if (first >= rows_.size()) return {};
  return {rows_.begin() + static_cast<std::ptrdiff_t>(first), rows_.end()};
}

void GuiFrontEnd::ClearDiagnostics() {
  std::lock_guard<std::mutex> lock(diagnostics_mutex_);
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<Diagnostic>().swap(diagnostics_);
  std::vector<DiagnosticRow>().swap(rows_);
}

void GuiFrontEnd::WaitForKey() {
  if (StopRequested()) return;
  // The answer is not used: the call is there to hold the batch thread until the session replies
  // or the call is cancelled.
  bridge_.Call<bool>([this](Reply<bool> reply) { session_.AwaitKey(reply); });
}

std::optional<std::string> GuiFrontEnd::ChooseFolder(const std::string& prompt,
                                                     const std::string& folder) {
  if (StopRequested()) return std::nullopt;
  using Answer = std::optional<std::string>;
  // The texts go by value: a call cancelled by a stop no longer waits for the window.
  std::optional<Answer> answer = bridge_.Call<Answer>([this, prompt, folder](Reply<Answer> reply) {
    session_.Answer<Answer>(reply, [&] { return session_.window_.ChooseFolder(prompt, folder); });
  });
  // No folder comes from a cancelled call (outer optional empty), from no choice in the dialog
  // (inner one empty) or from an empty path.
  if (!answer || !*answer || (*answer)->empty()) return std::nullopt;
  return platform_.ExistingFolder(**answer);
}

std::optional<std::string> GuiFrontEnd::ChooseFile(const std::string& title,
                                                   const std::vector<FileFilter>& filter,
                                                   const std::string& folder) {
  if (StopRequested()) return std::nullopt;
  using Answer = std::optional<std::string>;
  std::optional<Answer> answer =
      bridge_.Call<Answer>([this, title, filter, folder](Reply<Answer> reply) {
        session_.Answer<Answer>(reply,
                                [&] { return session_.window_.ChooseFile(title, filter, folder); });
      });
  if (!answer || !*answer || (*answer)->empty()) return std::nullopt;
  return std::move(*answer);
}

bool GuiFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  // After a stop nobody is asked: Cancel gives the batch up.
  if (StopRequested()) return false;
  std::optional<bool> answer = bridge_.Call<bool>([this, text, caption](Reply<bool> reply) {
    session_.Answer<bool>(reply, [&] { return session_.window_.AskOkCancel(text, caption); });
  });
  // A cancelled call has no answer and counts as Cancel.
  return answer.value_or(false);
}

void GuiFrontEnd::ReportProgress(uint64_t done, uint64_t total) {
  std::lock_guard<std::mutex> lock(progress_mutex_);
  // The clock starts again at the first report after a finished piece: 0/10, 5/10 and 10/10 share
  // one start, and the report after them sets a new one.
  if (progress_over_) progress_started_ = std::chrono::steady_clock::now();
  progress_over_ = done >= total;
  progress_done_ = done;
  progress_total_ = total;
  // The numbers are stored before this test, so a post already on its way brings the newest ones.
  if (progress_posted_) return;
  progress_posted_ = true;
  bridge_.Post([this] { session_.DrainProgress(); });
}

void GuiFrontEnd::ShowPlacement(const PlacementPicture& picture) {
  // A copy goes over: the batch thread goes on, and the tables it was made from are emptied.
  auto shown = std::make_shared<const PlacementPicture>(picture);
  bridge_.Post([this, shown] { session_.ShowPlacement(*shown); });
}

void GuiFrontEnd::TakeProgress(uint64_t& done, uint64_t& total, double& seconds) {
  std::lock_guard<std::mutex> lock(progress_mutex_);
  done = progress_done_;
  total = progress_total_;
  seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progress_started_).count();
  // Cleared under the same lock as the reads, so a report made after them posts again.
  progress_posted_ = false;
}

bool GuiFrontEnd::SendInput(const std::string& line) {
  std::lock_guard<std::mutex> lock(control_.mutex_);
  if (!control_.running_ || control_.ended_) return false;
  // Into the pane before the program can take it, so that what it answers comes after.
  buffer_.WriteLine(line, TextKind::Input);
  control_.typed_ += line;
  control_.typed_ += '\n';
  return true;
}

bool GuiFrontEnd::EndInput() {
  std::lock_guard<std::mutex> lock(control_.mutex_);
  if (!control_.running_) return false;
  // Just marks the end: lines already in typed_ still go out, with the TakeInput call that returns
  // true.
  control_.ended_ = true;
  return true;
}

void GuiFrontEnd::Control::Started() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    // The mark from an earlier program's EndInput must go, or SendInput would refuse lines for
    // this one.
    ended_ = false;
    std::string().swap(typed_);
  }
  Session& session = front_.session_;
  front_.bridge_.Post([&session] { session.window_.ShowInputOpen(true); });
}

void GuiFrontEnd::Control::Ended() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    std::string().swap(typed_);  // typed for the program that ended: nobody reads it now
  }
  Session& session = front_.session_;
  front_.bridge_.Post([&session] { session.window_.ShowInputOpen(false); });
}

bool GuiFrontEnd::Control::TakeInput(std::string& input) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Text and end mark are read under one lock, and SendInput refuses lines once the mark is set,
  // so true means that nothing follows this text.
  input += typed_;
  typed_.clear();
  return ended_;
}

}  // namespace varnoke::gui
