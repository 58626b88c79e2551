// A program that floods the window: a batch whose Extern writes the lines 1 to 1,000,000, run
// through the GUI's core (the Session, with a window that keeps a pane as the real ones do and
// the toolkit's timer played by a loop here) against the console program running the same
// batch with its standard output to a file. They take turns RUNS times; the median of the
// run-by-run ratios (GUI / console) is printed with the least and the greatest.
// Usage: gui_flood_bench VARNOKE WORK_DIR [RUNS]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "gui/fake_window.h"
#include "gui/session.h"
#include "platform/native_platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using varnoke::gui::Poster;
using varnoke::gui::Scheduler;
using varnoke::gui::Task;

constexpr int kLines = 1000000;

// The window thread: posted tasks in order, and timers that fire at their time.
class WindowLoop {
 public:
  Poster MakePoster() {
    return [this](Task task) {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_all();
    };
  }
  Scheduler MakeScheduler() {
    return [this](int milliseconds, Task task) {
      timers_.push_back({Clock::now() + std::chrono::milliseconds(milliseconds), std::move(task)});
    };
  }
  template <class Done>
  void RunUntil(Done done) {
    while (!done()) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        Clock::time_point wake = Clock::now() + std::chrono::milliseconds(100);
        for (const auto& timer : timers_) wake = std::min(wake, timer.first);
        ready_.wait_until(lock, wake, [this] { return !tasks_.empty(); });
        if (!tasks_.empty()) {
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
      }
      if (task) task();
      RunDueTimers();
    }
  }

 private:
  void RunDueTimers() {
    Clock::time_point now = Clock::now();
    for (size_t i = 0; i < timers_.size();) {
      if (timers_[i].first > now) {
        ++i;
        continue;
      }
      Task task = std::move(timers_[i].second);
      timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
      task();  // may add a timer
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::vector<std::pair<Clock::time_point, Task>> timers_;  // window thread only
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gui_flood_bench VARNOKE WORK_DIR [RUNS]\n");
    return 2;
  }
  std::string program = argv[1];
  std::string work = argv[2];
  int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  std::string batch = work + "/flood.txt";
  std::ofstream(batch) << "Extern 'seq' '1' '" << kLines << "'\n";

  std::vector<double> console_times, gui_times, ratios;
  size_t pieces = 0;
  uint64_t most_lines = 0;
  size_t log_bytes = 0;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    std::string command = "'" + program + "' '" + batch + "' > '" + work + "/console-out.txt'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the console program failed: %s\n", command.c_str());
      return 1;
    }
    console_times.push_back(Seconds(start));

    WindowLoop loop;
    varnoke::gui::testing::FakeWindow window;
    varnoke::NativePlatform platform;
    varnoke::gui::Session session(window, platform, loop.MakePoster(), loop.MakeScheduler());
    start = Clock::now();
    if (!session.StartBatch(batch)) return 1;
    loop.RunUntil([&] { return session.State() == varnoke::gui::RunState::Idle; });
    gui_times.push_back(Seconds(start));
    ratios.push_back(gui_times.back() / console_times.back());
    pieces = window.shown;
    most_lines = window.most_pane_lines;
    log_bytes = session.LogText().size();
  }
  std::printf("GUI flood of %d lines vs the console program (%d runs)\n", kLines, runs);
  std::printf("  console median %.3f s, GUI median %.3f s\n", Median(console_times),
              Median(gui_times));
  std::printf("  ratio GUI / console: median %.2f (least %.2f, greatest %.2f)\n", Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("  last run: %zu pieces shown, at most %llu lines in the pane, log %zu bytes\n",
              pieces, static_cast<unsigned long long>(most_lines), log_bytes);
  return 0;
}
