// A window for the core's tests: the test's own thread plays the window thread, running the
// posted tasks from a queue; the dialogs answer from scripted lists and record what was asked;
// timers wait in a queue of their own until the test moves its clock on.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/bridge.h"
#include "gui/pane_lines.h"
#include "gui/session.h"
#include "gui/window.h"

namespace varnoke::gui::testing {

// The window thread's queue of posted tasks.
class TaskQueue {
 public:
  Poster MakePoster() {
    return [this](Task task) {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_all();
    };
  }
  // Runs posted tasks until done() holds; false when it still does not after a long while
  // (a hung batch fails the test instead of hanging it).
  bool RunUntil(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // done() may also come true on another thread without a task: look again now and then.
        if (!ready_.wait_for(lock, std::chrono::milliseconds(5),
                             [this] { return !tasks_.empty(); })) {
          if (std::chrono::steady_clock::now() > give_up) return false;
          continue;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  // Runs the tasks waiting now (and any they post).
  void RunPending() {
    for (;;) {
      Task task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
};

// The toolkit's timers on a clock of the test's: a task runs on the window thread once the
// test has moved the clock past its time.
class TimerQueue {
 public:
  Scheduler MakeScheduler() {
    return [this](int milliseconds, Task task) {
      timers_.push_back({now_ + milliseconds, std::move(task)});
    };
  }
  // Moves the clock on and runs the timers now due, in the order of their times.
  void Advance(int milliseconds) {
    now_ += milliseconds;
    for (;;) {
      auto due = timers_.end();
      for (auto timer = timers_.begin(); timer != timers_.end(); ++timer) {
        if (timer->first <= now_ && (due == timers_.end() || timer->first < due->first))
          due = timer;
      }
      if (due == timers_.end()) return;
      Task task = std::move(due->second);
      timers_.erase(due);
      task();
    }
  }
  size_t Waiting() const { return timers_.size(); }

 private:
  long long now_ = 0;
  std::vector<std::pair<long long, Task>> timers_;
};

class FakeWindow : public Window {
 public:
  void ShowOutput(const std::vector<TextRun>& runs) override {
    ++shown;
    for (const TextRun& run : runs) {
      text += run.Text;
      pane += run.Text;
      pane_lines += static_cast<uint64_t>(std::count(run.Text.begin(), run.Text.end(), '\n'));
      (run.Kind == TextKind::Diagnostic ? diagnostics
       : run.Kind == TextKind::Input    ? typed
                                        : output) += run.Text;
    }
    most_pane_lines = std::max(most_pane_lines, pane_lines);
  }
  void TrimPane(uint64_t oldest_lines, uint64_t dropped_lines) override {
    ++trims;
    size_t at = 0;
    for (uint64_t line = 0; line < oldest_lines && at < pane.size(); ++line) {
      size_t end = pane.find('\n', at);
      if (end == std::string::npos) {
        at = pane.size();  // an unfinished last line
      } else {
        at = end + 1;
        --pane_lines;
      }
    }
    pane.erase(0, at);
    dropped = dropped_lines;
    marker = DroppedLinesText(dropped_lines);
  }
  void ShowProgressText(const std::string& words) override { progress_texts.push_back(words); }
  void ShowResult(const RunResult& result) override { results.push_back(result); }
  void ShowDiagnosticList(const std::vector<DiagnosticRow>& list) override {
    rows = list;
    ++lists;
  }
  void ShowInputOpen(bool open) override {
    input_open.push_back(open);
    if (on_input_open) on_input_open(open);
  }
  void ShowOffers(const RunOffers& shown_offers) override { offers = shown_offers; }
  std::optional<std::string> ChooseFile(const std::string& title,
                                        const std::vector<FileFilter>& filter,
                                        const std::string& folder) override {
    asked.push_back("file:" + title);
    last_filter = filter;
    last_folder = folder;
    return Next(files);
  }
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& folder) override {
    asked.push_back("folder:" + prompt);
    last_folder = folder;
    return Next(folders);
  }
  bool AskOkCancel(const std::string& question, const std::string& caption) override {
    asked.push_back("question:" + caption + "|" + question);
    if (oks.empty()) return false;
    bool ok = oks.front();
    oks.pop_front();
    return ok;
  }
  void ShowState(RunState state, const MenuEnablement& enabled) override {
    states.push_back(state);
    menus.push_back(enabled);
    if (on_state) on_state(state);
  }
  void ShowRecentFiles(const std::vector<std::string>& paths) override { recent = paths; }
  void ShowProgress(uint64_t done, uint64_t total) override {
    progress.push_back({done, total});
    if (on_progress) on_progress();
  }
  void ShowPlacement(const PlacementPicture& picture) override {
    placements.push_back(picture);
    text_before_placement.push_back(text);
  }
  void Quit() override { quit = true; }

  std::string text;         // everything the pane shows
  std::string output;       // the part of it that is the system's own output
  std::string diagnostics;  // the part of it in the diagnostics' colour
  std::vector<std::string> asked;
  std::vector<FileFilter> last_filter;
  std::string last_folder;
  std::deque<std::optional<std::string>> files;    // nothing stands for a cancel
  std::deque<std::optional<std::string>> folders;  // likewise
  std::deque<bool> oks;                            // when none is left: Cancel
  std::vector<RunState> states;
  std::vector<MenuEnablement> menus;
  std::vector<std::string> recent;
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  std::function<void(RunState)> on_state;
  std::function<void()> on_progress;
  bool quit = false;
  std::vector<PlacementPicture> placements;        // every map shown, in order
  std::vector<std::string> text_before_placement;  // what the pane showed at each
  std::string typed;                               // the part of text typed by the user
  size_t shown = 0;                                // ShowOutput calls
  std::string pane;                                // what the pane holds now, below its marker
  uint64_t pane_lines = 0;                         // its complete lines
  uint64_t most_pane_lines = 0;                    // the most it ever held
  size_t trims = 0;
  uint64_t dropped = 0;  // the lines no longer shown, as the last trim said
  std::string marker;    // the marker line drawn at the last trim
  std::vector<std::string> progress_texts;
  std::vector<RunResult> results;
  std::vector<DiagnosticRow> rows;  // the error list as last shown
  size_t lists = 0;                 // ShowDiagnosticList calls
  std::vector<bool> input_open;
  std::function<void(bool)> on_input_open;
  RunOffers offers;

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace varnoke::gui::testing
