// An inject script of any bytes, run over a small loaded image with include files at hand.
#include <string>

#include "engine/engine.h"
#include "engine/file_image.h"
#include "engine/injector.h"
#include "fuzz_files.h"
#include "fuzz_target.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::fuzzing::FuzzHost host;
  varnoke::fuzzing::AddSampleFiles(host.platform);

  varnoke::Engine engine(host.front, host.platform);
  engine.InjectScript.Data.assign(data, data + size);
  varnoke::FileImage image;
  image.Load("/fuzz/game.bin", host.platform.OpenInput("/fuzz/game.bin"));

  varnoke::Status run = varnoke::RunInjector(engine, image, "/fuzz/out.bin");
  if (!varnoke::Failed(run)) {
    std::optional<std::string> out = host.platform.File("/fuzz/out.bin");
    FuzzCheck(out.has_value(), "a run that succeeded wrote its target");
    FuzzCheck(out->size() == image.Size(), "the target holds the whole patched image");
  }
  // A second run over the patched image, as two RunInjects in a row do.
  [[maybe_unused]] varnoke::Status again = varnoke::RunInjector(engine, image, "/fuzz/out2.bin");
  return 0;
}
