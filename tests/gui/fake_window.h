// A window for the core's tests: the test's own thread plays the window thread, running the
// posted tasks from a queue; the dialogs answer from scripted lists and record what was asked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/bridge.h"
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

class FakeWindow : public Window {
 public:
  void ShowOutput(const std::vector<TextRun>& runs) override {
    for (const TextRun& run : runs) {
      text += run.Text;
      (run.Kind == TextKind::Diagnostic ? diagnostics : output) += run.Text;
    }
  }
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

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // The save dialog, the message box, the system's opener and programs started, the offers.
 public:
  std::optional<std::string> ChooseSaveFile(const std::string& title,
                                            const std::vector<FileFilter>& filter,
                                            const std::string& folder) override {
    asked.push_back("save:" + title);
    last_filter = filter;
    last_folder = folder;
    return Next(save_files);
  }
  void ShowMessage(const std::string& message, const std::string& caption) override {
    messages.push_back(caption + "|" + message);
  }
  bool OpenWithSystem(const std::string& path) override {
    opened.push_back(path);
    return opens;
  }
  bool StartProgram(const std::vector<std::string>& arguments) override {
    started.push_back(arguments);
    return starts;
  }
  void ShowOffers(const RunOffers& shown) override { offers.push_back(shown); }

  std::deque<std::optional<std::string>> save_files;  // nothing stands for a cancel
  std::vector<std::string> messages;                  // "caption|text" of each box
  std::vector<std::string> opened;                    // every path given to the opener
  bool opens = true;                                  // what the opener answers
  std::vector<std::vector<std::string>> started;      // every program started
  bool starts = true;                                 // whether it can be started
  std::vector<RunOffers> offers;
};

}  // namespace varnoke::gui::testing
