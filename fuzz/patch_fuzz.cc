// The patch commands over any bytes. The input is cut in two: an original and a modified file.
// MakePatch of the two in both formats, applied back to the original, gives the modified file
// exactly. The whole input is also applied as a patch (an IPS or BPS header put in front when
// it has none, its CRC-32s set right so that the actions are read): a patch of any bytes
// ends, fails or gives a file, and a failed one writes nothing.
#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "engine/engine.h"
#include "engine/patch/patch_stream.h"
#include "fuzz_host.h"
#include "fuzz_target.h"

namespace {

uint32_t Crc(const std::string& bytes) {
  return varnoke::Crc32(
      0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void PutLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Runs a one-line batch; 0 or 1.
int Run(varnoke::fuzzing::FuzzHost& host, const std::string& line) {
  host.platform.AddFile("batch.txt", line + "\n");
  varnoke::Engine engine(host.front, host.platform);
  int result = engine.RunBatchFile("/fuzz/batch.txt");
  FuzzCheck(result == 0 || result == 1, "RunBatchFile returns 0 or 1");
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = size == 0 ? 0 : static_cast<uint8_t>(input[0]) * size / 256;
  std::string original = input.substr(0, cut);
  std::string modified = input.substr(cut);

  varnoke::fuzzing::FuzzHost host;
  host.platform.AddFile("o.bin", original);
  host.platform.AddFile("m.bin", modified);
  for (const char* name : {"p.ips", "p.bps"}) {
    std::string patch = std::string("/fuzz/") + name;
    if (Run(host, std::string("MakePatch o.bin m.bin ") + name) != 0) continue;
    FuzzCheck(Run(host, std::string("ApplyPatch ") + name + " o.bin r.bin") == 0,
              "a patch just made applies");
    FuzzCheck(host.platform.File("/fuzz/r.bin") == modified,
              "a patch just made gives the modified file back");
    host.platform.files.erase("/fuzz/r.bin");
  }

  // The input as a patch of the original.
  std::string patch = input;
  if (patch.rfind("PATCH", 0) != 0 && patch.rfind("BPS1", 0) != 0) {
    patch.insert(0, (size % 2 == 0) ? "PATCH" : "BPS1");
  }
  if (patch.rfind("BPS1", 0) == 0 && patch.size() >= 16) {
    PutLittleEndian32(patch, patch.size() - 12, Crc(original));
    PutLittleEndian32(patch, patch.size() - 4, Crc(patch.substr(0, patch.size() - 4)));
  }
  host.platform.AddFile("x.bin", patch);
  int applied = Run(host, "ApplyPatch x.bin o.bin out.bin");
  std::optional<std::string> out = host.platform.File("/fuzz/out.bin");
  FuzzCheck(applied == 0 ? out.has_value() : !out.has_value(),
            "a patch that applies writes its file, and one that fails writes none");
  FuzzCheck(host.platform.open_outputs == 0, "no new file is left open");
  return 0;
}
