// An inject script of any bytes, run over a small loaded image with include files at hand.
#include <string>

#include "engine/engine.h"
#include "engine/file_image.h"
#include "engine/injector.h"
#include "fuzz_files.h"
#include "fuzz_target.h"
#include "memory_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::fuzzing::MemoryHost host;
  varnoke::fuzzing::AddSampleFiles(host);

  varnoke::Engine engine(host);
  engine.InjectScript.Data.assign(data, data + size);
  varnoke::FileImage image;
  image.Load("/fuzz/game.bin", host.OpenInput("/fuzz/game.bin"));

  bool failed = varnoke::RunInjector(engine, engine.InjectScript, image, "/fuzz/out.bin");
  if (!failed) {
    auto out = host.files.find("/fuzz/out.bin");
    FuzzCheck(out != host.files.end(), "a run that succeeded wrote its target");
    FuzzCheck(out->second.size() == image.Size(), "the target holds the whole patched image");
  }
  // A second run over the patched image, as two RunInjects in a row do.
  varnoke::RunInjector(engine, engine.InjectScript, image, "/fuzz/out2.bin");
  return 0;
}
