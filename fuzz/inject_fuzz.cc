// An inject script of any bytes, run over a small loaded image with include files at hand.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/batch/file_image.h"
#include "engine/batch/injector.h"
#include "engine/engine.h"
#include "engine/script/script_buffer.h"
#include "fuzz_files.h"
#include "fuzz_host.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::fuzzing::FuzzHost host;
  varnoke::fuzzing::AddSampleFiles(host.platform);

  varnoke::Engine engine(host.front, host.platform);
  // Half the inputs keep every include in its file, as large includes are.
  if (size % 2 == 1) engine.options().IncludeStretchFrom = 0;
  engine.InjectScript().Data.assign(data, data + size);
  varnoke::FileImage image;
  image.Load("/fuzz/game.bin", host.platform.OpenInput("/fuzz/game.bin"));

  varnoke::Status run = varnoke::RunInjector(engine, image, "/fuzz/out.bin");
  if (!varnoke::Failed(run)) {
    std::optional<std::string> out = host.platform.File("/fuzz/out.bin");
    FuzzCheck(out.has_value(), "a run that succeeded wrote its target");
    FuzzCheck(out->size() == image.Size(), "the target holds the whole patched image");
    std::vector<uint8_t> read(out->size());
    FuzzCheck(!varnoke::Failed(image.Read(0, read, 0)) &&
                  std::equal(read.begin(), read.end(), out->begin(),
                             [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }),
              "reading the patched image gives the bytes written");
  }
  // A second run over the patched image, as two RunInjects in a row do.
  [[maybe_unused]] varnoke::Status again = varnoke::RunInjector(engine, image, "/fuzz/out2.bin");
  return 0;
}
