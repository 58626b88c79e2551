#include "gui/gui_front_end.h"

#include <memory>

#include "engine/placement/placement_map.h"
#include "gui/session.h"

namespace varnoke::gui {

void GuiFrontEnd::Written(bool first) {
  if (first) bridge_.Post([this] { session_.DrainOutput(); });
}

void GuiFrontEnd::WriteOutput(std::string_view text) {
  Written(buffer_.Write(text, TextKind::Output));
}

void GuiFrontEnd::Report(const Diagnostic& diagnostic) {
  {
    std::lock_guard<std::mutex> lock(diagnostics_mutex_);
    diagnostics_.push_back(diagnostic);
  }
  std::string lines = RenderLines(diagnostic);
  bool first = !lines.empty() && buffer_.Write(lines, TextKind::Output);
  std::string help = RenderHelp(diagnostic);
  if (!help.empty()) first = buffer_.Write(help, TextKind::Diagnostic) || first;
  Written(first);
}

std::vector<Diagnostic> GuiFrontEnd::Diagnostics() {
  std::lock_guard<std::mutex> lock(diagnostics_mutex_);
  return diagnostics_;
}

void GuiFrontEnd::ClearDiagnostics() {
  std::lock_guard<std::mutex> lock(diagnostics_mutex_);
  diagnostics_.clear();
}

void GuiFrontEnd::WaitForKey() {
  if (StopRequested()) return;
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
  return answer.value_or(false);
}

void GuiFrontEnd::ReportProgress(uint64_t done, uint64_t total) {
  std::lock_guard<std::mutex> lock(progress_mutex_);
  progress_done_ = done;
  progress_total_ = total;
  if (progress_posted_) return;
  progress_posted_ = true;
  bridge_.Post([this] { session_.DrainProgress(); });
}

void GuiFrontEnd::ShowPlacement(const PlacementPicture& picture) {
  // A copy goes over: the batch thread goes on, and the tables it was made from are emptied.
  auto shown = std::make_shared<const PlacementPicture>(picture);
  bridge_.Post([this, shown] { session_.ShowPlacement(*shown); });
}

void GuiFrontEnd::TakeProgress(uint64_t& done, uint64_t& total) {
  std::lock_guard<std::mutex> lock(progress_mutex_);
  done = progress_done_;
  total = progress_total_;
  progress_posted_ = false;
}

}  // namespace varnoke::gui
