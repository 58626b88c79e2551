// The Qt window flooded: a batch whose Extern writes the lines 1 to 1,000,000, run in the real
// window (on the offscreen platform) against the console program running the same batch with
// its standard output to a file. They take turns RUNS times; the median of the run-by-run
// ratios (window / console) is printed with the least and the greatest, and the worst gap
// between two ticks of a 10 ms timer on the window thread (how long the window did not answer).
// The console program's Extern writes straight into that file, where the window reads its
// program through a pipe: the console program with its output through a pipe (read by cat into
// the file) is the fair baseline, printed beside the first.
// Usage: gui_flood_qt VARNOKE WORK_DIR [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "gui/qt/main_window.h"
#include "platform/native_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 1000000;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's resident memory now, in MiB (Linux).
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gui_flood_qt VARNOKE WORK_DIR [RUNS]\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::string program = argv[1];
  std::string work = argv[2];
  int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  std::string batch = work + "/flood-qt.txt";
  std::ofstream(batch) << "Extern 'seq' '1' '" << kLines << "'\n";

  std::vector<double> console_times, piped_times, window_times, ratios, piped_ratios, gaps, grown;
  int pane_lines = 0;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    std::string command = "'" + program + "' '" + batch + "' > '" + work + "/console-out.txt'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the console program failed: %s\n", command.c_str());
      return 1;
    }
    console_times.push_back(Seconds(start));
    start = Clock::now();
    std::string piped = "'" + program + "' '" + batch + "' | cat > '" + work + "/console-out.txt'";
    if (std::system(piped.c_str()) != 0) {
      std::fprintf(stderr, "the console program failed: %s\n", piped.c_str());
      return 1;
    }
    piped_times.push_back(Seconds(start));

    varnoke::NativePlatform platform;
    varnoke::gui::MainWindow window(platform);
    window.show();
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      qint64 now = clock.elapsed();
      worst = std::max(worst, now - last);
      last = now;
    });
    QEventLoop loop;
    QTimer idle;
    idle.setInterval(1);
    QObject::connect(&idle, &QTimer::timeout, [&] {
      if (window.session().State() == varnoke::gui::RunState::Idle) loop.quit();
    });
    QCoreApplication::processEvents();
    double before = ResidentMiB();
    start = Clock::now();
    clock.start();
    ticks.start();
    if (!window.session().StartBatch(batch)) return 1;
    idle.start();
    loop.exec();
    window_times.push_back(Seconds(start));
    QCoreApplication::processEvents();
    grown.push_back(ResidentMiB() - before);
    ratios.push_back(window_times.back() / console_times.back());
    piped_ratios.push_back(window_times.back() / piped_times.back());
    gaps.push_back(static_cast<double>(worst));
    pane_lines = window.pane().LineCount();
  }
  std::printf("Qt window flood of %d lines vs the console program (%d runs)\n", kLines, runs);
  std::printf("  console median %.3f s (through a pipe %.3f s), window median %.3f s\n",
              Median(console_times), Median(piped_times), Median(window_times));
  std::printf("  ratio window / console: median %.2f (least %.2f, greatest %.2f)\n", Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("  ratio window / console through a pipe: median %.2f (least %.2f, greatest %.2f)\n",
              Median(piped_ratios), *std::min_element(piped_ratios.begin(), piped_ratios.end()),
              *std::max_element(piped_ratios.begin(), piped_ratios.end()));
  std::printf("  worst gap between 10 ms ticks: median %.0f ms (greatest %.0f ms)\n", Median(gaps),
              *std::max_element(gaps.begin(), gaps.end()));
  std::printf("  last run: %d lines in the pane\n", pane_lines);
  std::printf(
      "  memory after a run less before it, the window open: median %.1f MiB (greatest "
      "%.1f MiB; goal under 50 MiB)\n",
      Median(grown), *std::max_element(grown.begin(), grown.end()));
  return 0;
}
