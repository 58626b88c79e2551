#include "fuzz_files.h"

#include <string>

namespace varnoke::fuzzing {
namespace {

std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

void AddSampleFiles(MemoryHost& host) {
  std::vector<uint8_t> game(4096);
  for (size_t i = 0; i < game.size(); ++i) game[i] = static_cast<uint8_t>(i * 7 + 3);
  host.AddFile("game.bin", std::move(game));
  host.AddFile("patch.bin", std::vector<uint8_t>(37, 0xA5));
  host.AddFile("odd.bin", {1, 2, 3});
  host.AddFile("inject.txt", Text("MaxSize $2000\n"
                                  "Define Base $100\n"
                                  "Dispose $800 $8FF\n"
                                  "Translate $0 $FFF $8000000\n"
                                  "StartSeg Table Base 8\nptr: DWORD text, Base\nEndSeg\n"
                                  "StartSeg Text\ntext: String 'hello'\nBYTE 0\n"
                                  "include patch.bin\nEndSeg\n"
                                  "StartSeg Tiles $200\ninclude odd.bin\nEndSeg\n"));
  host.AddFile("sub/b.txt", Text("Print \"nested\"\nLoadInject #batch\\..\\inject.txt\n"));
}

}  // namespace varnoke::fuzzing
