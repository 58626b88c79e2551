// A batch script of any bytes, run against an in-memory folder that holds a game file, an
// inject script, an include and the script itself (so RunBatch can nest it).
#include <string>

#include "engine/engine.h"
#include "fuzz_files.h"
#include "fuzz_host.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::fuzzing::FuzzHost host;
  varnoke::fuzzing::AddSampleFiles(host.platform);
  host.platform.AddFile("batch.txt", std::string(reinterpret_cast<const char*>(data), size));

  varnoke::Engine engine(host.front, host.platform);
  int result = engine.RunBatchFile("/fuzz/batch.txt");
  FuzzCheck(result == 0 || result == 1, "RunBatchFile returns 0 or 1");
  FuzzCheck(engine.NestingDepth() == 0, "the nesting depth is back to 0 after the run");
  return 0;
}
