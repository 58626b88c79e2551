/*
 * Fills the in-memory platform with a small, fixed set of files that refer to each other: the
 * inject script includes the two binary files, and the nested batch loads the inject script. The
 * contents never vary, so a run depends on the fuzzed bytes alone.
 */
#include "fuzz_files.h"

#include <string>

namespace varnoke::fuzzing {
void AddSampleFiles(testing::MemoryPlatform& platform) {
  std::string game(4096, '\0');
  // Gives 3, 10, 17 and so on, modulo 256; as 7 is odd, any 256 bytes in a row all differ.
  for (size_t i = 0; i < game.size(); ++i) game[i] = static_cast<char>(i * 7 + 3);
  platform.AddFile("game.bin", game);
  platform.AddFile("patch.bin", std::string(37, '\xA5'));
  platform.AddFile("odd.bin", "\x01\x02\x03");
  platform.AddFile("inject.txt",
                   std::string("MaxSize $2000\n"
                               "Define Base $100\n"
                               "Dispose $800 $8FF\n"
                               "Translate $0 $FFF $8000000\n"
                               "StartSeg Table Base 8\nptr: DWORD text, Base\nEndSeg\n"
                               "StartSeg Text\ntext: String 'hello'\nBYTE 0\n"
                               "include patch.bin\nEndSeg\n"
                               "StartSeg Tiles $200\ninclude odd.bin\nEndSeg\n"));
  platform.AddFile("font.tbl", "61=a\n65=e\n68=h\n6C=l\n6F=o\n6C6C=ll\n$F0=[br]\n/00=<end>\n");
  platform.AddFile("sub/b.txt",
                   std::string("Print \"nested\"\nLoadInject #batch\\..\\inject.txt\n"));
}

}  // namespace varnoke::fuzzing
