// Injector statement benchmark: 100,000 BYTE/WORD statements compiled and emitted, against a
// bare token scan of the same script (goal: at most 3 us a statement). The image benchmark runs
// the console program against cp, in bench/run.sh.
// Usage: injector_bench statements DIR   (DIR receives Report.txt and the small target)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/file_image.h"
#include "engine/injector.h"
#include "engine/injector_passes.h"
#include "engine/scanner.h"
#include "quiet_front_end.h"

namespace {

using varnoke::Engine;

using varnoke::bench::QuietFrontEnd;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Statements(const std::string& dir) {
  constexpr int kCount = 100000;
  std::string script = "StartSeg $0\n";
  for (int i = 0; i < kCount; ++i) {
    script += (i % 2 == 0) ? "BYTE " : "WORD ";
    script += std::to_string(i) + "+$10\n";
  }
  script += "EndSeg\n";
  QuietFrontEnd front;
  varnoke::NativePlatform platform;
  Engine engine(front, platform);
  engine.InjectScript.Data.assign(script.begin(), script.end());

  auto start = std::chrono::steady_clock::now();
  std::string token;
  size_t tokens = 0;
  varnoke::StartReading(engine.InjectScript);
  while (varnoke::ScanToken(engine.InjectScript, token) != varnoke::TokenKind::EndOfInput) ++tokens;
  double scan = Seconds(start);

  if (varnoke::Failed(engine.ChangeWorkingFolder(dir))) return 1;  // Report.txt goes here
  varnoke::FileImage image;
  start = std::chrono::steady_clock::now();
  bool failed = varnoke::Failed(varnoke::RunInjector(engine, image, dir + "/statements.bin"));
  double run = Seconds(start);
  std::fputs(front.output.c_str(), stderr);
  if (failed) return 1;
  std::printf("statements: %d in %.3f s = %.3f us each (goal <= 3 us)\n", kCount, run,
              run * 1e6 / kCount);
  std::printf("baseline token scan: %zu tokens in %.3f s; injector/scan ratio %.1f\n", tokens, scan,
              run / scan);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "statements") == 0) return Statements(argv[2]);
  std::fprintf(stderr, "usage: injector_bench statements DIR\n");
  return 2;
}
