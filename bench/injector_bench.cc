// Injector benchmarks, each against a baseline run side by side:
//   statements: 100,000 BYTE/WORD statements compiled and emitted, against a bare token scan of
//               the same script (goal: at most 3 us a statement);
//   image DIR:  a 1 GiB image in DIR with a 64 MiB include patched in and written back, against
//               a plain copy of the image through the same platform copy (goal: within 1.5x).
// Usage: injector_bench statements | injector_bench image DIR
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/file_image.h"
#include "engine/injector.h"
#include "engine/injector_passes.h"
#include "engine/scanner.h"
#include "platform/platform_host.h"

namespace {

using varnoke::Engine;
using varnoke::PlatformHost;

class QuietHost : public PlatformHost {
 public:
  void WriteOutput(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
  void WaitForKey() override {}
  std::optional<std::string> BrowseForFolder(const std::string&) override { return {}; }
  std::optional<std::string> FileDialog(const std::string&,
                                        const std::vector<varnoke::FileFilter>&) override {
    return {};
  }
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Statements(const std::string& dir) {
  constexpr int kCount = 100000;
  std::string script = "StartSeg $0\n";
  for (int i = 0; i < kCount; ++i) {
    script += (i % 2 == 0) ? "BYTE " : "WORD ";
    script += std::to_string(i) + "+$10\n";
  }
  script += "EndSeg\n";
  QuietHost host;
  Engine engine(host);
  engine.InjectScript.Data.assign(script.begin(), script.end());

  auto start = std::chrono::steady_clock::now();
  std::string token;
  size_t tokens = 0;
  varnoke::StartReading(engine.InjectScript);
  while (varnoke::ScanToken(engine.InjectScript, token) != varnoke::TokenKind::EndOfInput) ++tokens;
  double scan = Seconds(start);

  host.ChangeDirectory(dir);  // Report.txt goes here
  varnoke::FileImage image;
  start = std::chrono::steady_clock::now();
  bool failed = varnoke::RunInjector(engine, engine.InjectScript, image, dir + "/statements.bin");
  double run = Seconds(start);
  if (failed) return 1;
  std::printf("statements: %d in %.3f s = %.3f us each (goal <= 3 us)\n", kCount, run,
              run * 1e6 / kCount);
  std::printf("baseline token scan: %zu tokens in %.3f s; injector/scan ratio %.1f\n", tokens,
              scan, run / scan);
  return 0;
}

int Image(const std::string& dir) {
  QuietHost host;
  Engine engine(host);
  host.ChangeDirectory(dir);
  std::string image_path = dir + "/image.bin";
  std::string script = "StartSeg $1000000\ninclude patch.bin\nEndSeg\n";
  engine.InjectScript.Data.assign(script.begin(), script.end());

  // Baseline: the image copied whole through the same output path. Each timing includes
  // flushing the written data to disk, and the two alternate, so that neither pays for the
  // other's write-back; the best of three of each is taken.
  double copy = 1e9, run = 1e9;
  ::sync();
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    {
      auto in = host.OpenInput(image_path);
      auto out = host.CreateOutput(dir + "/copy.bin");
      if (!in || !out || !out->CopyFrom(*in, 0, in->Size()) || !out->Commit()) return 1;
    }
    ::sync();
    copy = std::min(copy, Seconds(start));

    start = std::chrono::steady_clock::now();
    varnoke::FileImage image;
    image.Load(image_path, host.OpenInput(image_path));
    bool failed = varnoke::RunInjector(engine, engine.InjectScript, image, dir + "/target.bin");
    ::sync();
    run = std::min(run, Seconds(start));
    if (failed) return 1;
  }
  std::printf("image: load + inject 64 MiB + write %.3f s; copy %.3f s; ratio %.2f (goal <= 1.5)\n",
              run, copy, run / copy);
  std::printf("peak resident memory: %ld MiB\n", PeakKiB() / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "statements") == 0) return Statements(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "image") == 0) return Image(argv[2]);
  std::fprintf(stderr, "usage: injector_bench statements DIR | injector_bench image DIR\n");
  return 2;
}
