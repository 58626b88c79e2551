#include "gui/session.h"

#include "engine/messages.h"
#include "gui/usage_text.h"

namespace varnoke::gui {

Session::Session(Window& window, Platform& platform, Poster post, Scheduler /*later*/)
    : window_(window),
      platform_(platform),
      bridge_(std::move(post)),
      front_(*this, buffer_, bridge_, platform),
      // The GUI always draws the placement: Report.svg beside Report.txt, and its window.
      engine_(front_, platform, {.Map = true}) {}

Session::~Session() {
  if (batch_.joinable()) {
    // The window is gone: the batch stops, and whatever it still asks gets no answer.
    front_.RequestStop();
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
  if (batch_.joinable()) batch_.join();
  front_.ClearStop();
  front_.ClearDiagnostics();
  recent_.Add(path);
  window_.ShowRecentFiles(recent_.Paths());
  buffer_.WriteLine(msg::kStartBatch);
  DrainOutput();
  SetState(RunState::Running);
  batch_ = std::thread([this, path] {
    // Whatever the result, the run ends with the closing line.
    (void)engine_.RunBatchFile(path);
    front_.WriteOutput(msg::kEndBatch);
    bridge_.Post([this] { Finished(); });
  });
  return true;
}

void Session::Finished() {
  if (batch_.joinable()) batch_.join();
  DrainOutput();
  key_reply_.reset();
  SetState(RunState::Idle);
  if (close_pending_) window_.Quit();
}

void Session::StopCommand() {
  if (state_ != RunState::Running && state_ != RunState::WaitingForAnswer) return;
  front_.RequestStop();
  key_reply_.reset();
  bridge_.CancelWaiting();
  SetState(RunState::Stopping);
}

bool Session::CloseRequested() {
  if (state_ == RunState::Idle) return true;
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
  if (!runs.empty()) window_.ShowOutput(runs);
}

void Session::DrainProgress() {
  uint64_t done;
  uint64_t total;
  front_.TakeProgress(done, total);
  if (state_ != RunState::Idle) window_.ShowProgress(done, total);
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
  if (state_ == RunState::WaitingForAnswer) SetState(RunState::Running);
  reply.Send(std::move(answer));
}

template void Session::Answer<bool>(const Reply<bool>&, const std::function<bool()>&);
template void Session::Answer<std::optional<std::string>>(
    const Reply<std::optional<std::string>>&, const std::function<std::optional<std::string>()>&);

void Session::AwaitKey(const Reply<bool>& reply) {
  if (!reply.Pending()) return;
  DrainOutput();
  key_reply_ = reply;
  SetState(RunState::WaitingForAnswer);
}

// Not built yet: each does nothing.
void Session::SendInput(const std::string& /*line*/) {}
void Session::EndInput() {}

}  // namespace varnoke::gui
