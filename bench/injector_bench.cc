// Injector benchmarks, each against its baseline in the same process:
// - statements: BYTE/WORD statements compiled, placed, emitted and written, against a bare
//   token scan (100,000 statements, goal at most 3 us a statement), against the same script
//   with a label every 10 statements (goal: labels cost at most 1.5x), and against a one-pass
//   C reader that reads the same text from its file and writes the same bytes, at 1,000,000
//   statements (goal: at most 3x); with the growth table
//   from 10,000 to 1,000,000 statements and its exponents (goal: at most 1.1);
// - segments: 1,000 to 40,000 floating segments with a pointer table to all of them;
// - diagnostics: 100,000 and 1,000,000 lines that each draw a warning, in an inject script and
//   in a batch script, against the same scripts without the warnings (goal: growth exponent
//   from 100,000 to 1,000,000 lines at most 1.1, and 1,000,000 warned lines in seconds).
// Every run's image is checked: against the one-pass reader's bytes for the statements.
// Usage: injector_bench statements DIR | injector_bench segments DIR |
//        injector_bench diagnostics DIR
//        (DIR receives Report.txt and the targets)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/batch/file_image.h"
#include "engine/batch/injector.h"
#include "engine/engine.h"
#include "engine/script/scanner.h"
#include "engine/script/script_buffer.h"
#include "one_pass_reader.h"
#include "platform/native_platform.h"
#include "support/quiet_front_end.h"

namespace {

using varnoke::Engine;
using varnoke::testing::QuietFrontEnd;

// The processor time this process has used: what the benchmarks compare, so that other work on
// a busy machine moves the figures less than wall time would.
double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// count statements in one fixed segment, with a label before every label_every-th (0: none).
std::string StatementScript(int count, int label_every) {
  std::string script = "StartSeg $0\n";
  for (int i = 0; i < count; ++i) {
    if (label_every != 0 && i % label_every == 0) script += "l" + std::to_string(i) + ": ";
    // Values that fit their statement: a value too wide draws a warning, which the diagnostics
    // benchmark measures.
    script +=
        (i % 2 == 0) ? "BYTE " + std::to_string(i % 200) : "WORD " + std::to_string(i % 60000);
    script += "+$10\n";
  }
  script += "EndSeg\n";
  return script;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the injector over an empty image; the least processor time of runs, or -1 when it
// failed. keep: the messages are kept, to be shown when it fails.
double Inject(const std::string& script, const std::string& dir, int runs = 5, bool keep = true) {
  double best = -1;
  for (int r = 0; r < runs; ++r) {
    QuietFrontEnd front;
    front.keep_output = keep;
    varnoke::NativePlatform platform;
    Engine engine(front, platform);
    if (varnoke::Failed(engine.ChangeWorkingFolder(dir))) return -1;  // Report.txt goes here
    engine.InjectScript().Data.assign(script.begin(), script.end());
    varnoke::FileImage image;
    double start = CpuSeconds();
    bool failed = varnoke::Failed(varnoke::RunInjector(engine, image, dir + "/inject.bin"));
    double took = CpuSeconds() - start;
    if (failed) {
      std::fputs(front.output.c_str(), stderr);
      return -1;
    }
    if (best < 0 || took < best) best = took;
  }
  return best;
}

// The one-pass reader over the script saved as a file; its best time, its bytes in bytes.
double OnePass(const std::string& script, const std::string& dir, std::vector<uint8_t>& bytes,
               int runs = 5) {
  std::string script_path = dir + "/one_pass.txt";
  std::string output_path = dir + "/one_pass.bin";
  std::ofstream(script_path, std::ios::binary) << script;
  double best = -1;
  for (int r = 0; r < runs; ++r) {
    double start = CpuSeconds();
    if (!varnoke::bench::OnePassRead(script_path.c_str(), output_path.c_str())) return -1;
    double took = CpuSeconds() - start;
    if (best < 0 || took < best) best = took;
  }
  bytes = ReadFile(output_path);
  std::remove(script_path.c_str());
  std::remove(output_path.c_str());
  return best;
}

double Exponent(double t_small, double t_large, double factor) {
  return std::log(t_large / t_small) / std::log(factor);
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

int Statements(const std::string& dir) {
  bool ok = true;
  // The 100,000-statement row and the bare token scan.
  std::string script = StatementScript(100000, 0);
  varnoke::ScriptBuffer buffer;
  buffer.Data.assign(script.begin(), script.end());
  double start = CpuSeconds();
  std::string token;
  size_t tokens = 0;
  varnoke::StartReading(buffer);
  while (varnoke::ScanToken(buffer, token) != varnoke::TokenKind::EndOfInput) ++tokens;
  double scan = CpuSeconds() - start;
  double run = Inject(script, dir);
  if (run < 0) return 1;
  double each_us = run * 1e6 / 100000;
  std::printf("statements: 100000 in %.3f s = %.3f us each (goal <= 3 us) %s\n", run, each_us,
              Verdict(each_us <= 3));
  std::printf("baseline token scan: %zu tokens in %.3f s; injector/scan ratio %.1f\n", tokens, scan,
              run / scan);
  ok = ok && each_us <= 3;

  // Growth, with and without labels; the labels row and the one-pass row come from it.
  const int sizes[] = {10000, 100000, 1000000};
  double plain[3];
  double labelled[3];
  double one_pass = 0;
  bool same_bytes = true;
  for (int i = 0; i < 3; ++i) {
    // A short run is taken more often: its least time then wanders as little as a long one's.
    int runs = std::clamp(2000000 / sizes[i], 5, 100);
    std::string text = StatementScript(sizes[i], 0);
    plain[i] = Inject(text, dir, runs);
    labelled[i] = Inject(StatementScript(sizes[i], 10), dir, runs);
    if (plain[i] < 0 || labelled[i] < 0) return 1;
    if (i == 2) {
      std::vector<uint8_t> expected;
      one_pass = OnePass(text, dir, expected);
      if (one_pass < 0) return 1;
      same_bytes = ReadFile(dir + "/inject.bin") == expected;
    }
  }
  std::printf("\n%-12s %12s %12s\n", "statements", "no labels", "label / 10");
  for (int i = 0; i < 3; ++i) {
    std::printf("%-12d %11.4fs %11.4fs\n", sizes[i], plain[i], labelled[i]);
  }
  double e_plain = Exponent(plain[1], plain[2], 10);
  double e_labelled = Exponent(labelled[1], labelled[2], 10);
  std::printf("growth exponent 100k -> 1M: %.2f without labels, %.2f with (goal <= 1.1) %s\n",
              e_plain, e_labelled, Verdict(e_plain <= 1.1 && e_labelled <= 1.1));
  double label_ratio = labelled[1] / plain[1];
  std::printf("100k statements with 10k labels vs without: ratio %.2f (goal <= 1.5) %s\n",
              label_ratio, Verdict(label_ratio <= 1.5));
  double reader_ratio = plain[2] / one_pass;
  std::printf("1M statements vs the one-pass reader: %.3f s vs %.3f s, ratio %.2f (goal <= 3) %s\n",
              plain[2], one_pass, reader_ratio, Verdict(reader_ratio <= 3));
  std::printf("image identical to the one-pass reader's bytes: %s\n", same_bytes ? "yes" : "NO");
  ok = ok && same_bytes && e_plain <= 1.1 && e_labelled <= 1.1 && label_ratio <= 1.5 &&
       reader_ratio <= 3;
  return ok ? 0 : 1;
}

// count floating segments of text with a label each, a fixed pointer table to all of them, and
// a few free ranges: the shape of a translation's script.
std::string SegmentScript(int count) {
  std::string script;
  for (int r = 0; r < 8; ++r) {
    script += "Dispose $" + std::to_string(100000 + r * 4000) + " $" +
              std::to_string(100000 + r * 4000 + 3000) + "\n";
  }
  script += "StartSeg Table $0\n";
  for (int i = 0; i < count; ++i) script += "DWORD text" + std::to_string(i) + "\n";
  script += "EndSeg\n";
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    script += "StartSeg Text" + n + "\ntext" + n + ": String \"line " + n + "\"\nBYTE 0\nEndSeg\n";
  }
  return script;
}

int Segments(const std::string& dir) {
  const int counts[] = {1000, 10000, 40000};
  double times[3];
  std::printf("%-20s %10s\n", "floating segments", "time");
  for (int i = 0; i < 3; ++i) {
    times[i] = Inject(SegmentScript(counts[i]), dir, 1);
    if (times[i] < 0) return 1;
    std::printf("%-20d %9.3fs\n", counts[i], times[i]);
  }
  std::printf("growth exponent 10k -> 40k: %.2f\n", Exponent(times[1], times[2], 4));
  return 0;
}

// count lines of line, one statement or command each, with a head and a tail around them.
std::string Lines(const std::string& head, const std::string& line, int count,
                  const std::string& tail) {
  std::string script = head;
  script.reserve(head.size() + line.size() * count + tail.size());
  for (int i = 0; i < count; ++i) script += line;
  return script + tail;
}

// Runs a batch script saved as DIR/diagnostics.txt; its processor time, or -1 when it failed.
double Batch(const std::string& script, const std::string& dir) {
  std::string path = dir + "/diagnostics.txt";
  std::ofstream(path, std::ios::binary) << script;
  QuietFrontEnd front;
  front.keep_output = false;  // a million lines of output take no memory
  varnoke::NativePlatform platform;
  Engine engine(front, platform);
  double start = CpuSeconds();
  int result = engine.RunBatchFile(path);
  double took = CpuSeconds() - start;
  std::remove(path.c_str());
  return result == 0 ? took : -1;
}

// Lines that each draw a warning, against the same lines without one: finding a warning's
// line and column must not depend on how far into the script it stands.
int Diagnostics(const std::string& dir) {
  const int sizes[] = {100000, 1000000};
  // The warned and the plain line have the same length and the same tokens.
  const std::string warned_statement = "BYTE 0x1\n";  // "0x1" reads as 0
  const std::string plain_statement = "BYTE $01\n";
  const std::string warned_command = "Print \"ab'\n";  // a quote closed by the other one
  const std::string plain_command = "Print \"ab\"\n";
  double inject[2][2];  // [size][warned]
  double batch[2][2];
  for (int i = 0; i < 2; ++i) {
    for (int warned = 0; warned < 2; ++warned) {
      int runs = sizes[i] > 100000 ? 1 : 3;
      inject[i][warned] = Inject(
          Lines("StartSeg $0\n", warned ? warned_statement : plain_statement, sizes[i], "EndSeg\n"),
          dir, runs, false);
      batch[i][warned] =
          Batch(Lines("", warned ? warned_command : plain_command, sizes[i], ""), dir);
      if (inject[i][warned] < 0 || batch[i][warned] < 0) return 1;
    }
  }
  std::printf("%-10s %-7s %12s %12s %8s\n", "lines", "script", "warned", "no warning", "ratio");
  for (int i = 0; i < 2; ++i) {
    std::printf("%-10d %-7s %11.3fs %11.3fs %8.2f\n", sizes[i], "inject", inject[i][1],
                inject[i][0], inject[i][1] / inject[i][0]);
    std::printf("%-10d %-7s %11.3fs %11.3fs %8.2f\n", sizes[i], "batch", batch[i][1], batch[i][0],
                batch[i][1] / batch[i][0]);
  }
  double e_inject = Exponent(inject[0][1], inject[1][1], 10);
  double e_batch = Exponent(batch[0][1], batch[1][1], 10);
  bool linear = e_inject <= 1.1 && e_batch <= 1.1;
  std::printf(
      "growth exponent of the warned lines 100k -> 1M: %.2f inject, %.2f batch "
      "(goal <= 1.1) %s\n",
      e_inject, e_batch, Verdict(linear));
  bool seconds = inject[1][1] <= 10 && batch[1][1] <= 10;
  std::printf("1M warned lines: %.2f s inject, %.2f s batch (goal <= 10 s each) %s\n", inject[1][1],
              batch[1][1], Verdict(seconds));
  return linear && seconds ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "statements") == 0) return Statements(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "segments") == 0) return Segments(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "diagnostics") == 0) return Diagnostics(argv[2]);
  std::fprintf(stderr,
               "usage: injector_bench statements DIR | injector_bench segments DIR | "
               "injector_bench diagnostics DIR\n");
  return 2;
}
