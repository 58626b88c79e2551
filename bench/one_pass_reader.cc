#include "one_pass_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnoke::bench {

// A plain C reader: a line at a time, a word at a time, each term of a sum by strtoul.
bool OnePassRead(const char* script_path, const char* output_path) {
  std::FILE* in = std::fopen(script_path, "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(output_path, "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char line[512];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    char* word = std::strtok(line, " \r\n");
    if (word != nullptr && word[std::strlen(word) - 1] == ':') word = std::strtok(nullptr, " \r\n");
    if (word == nullptr) continue;
    int bytes = std::strcmp(word, "BYTE") == 0 ? 1 : std::strcmp(word, "WORD") == 0 ? 2 : 0;
    if (bytes == 0) continue;  // StartSeg, EndSeg
    char* term = std::strtok(nullptr, " \r\n");
    unsigned long value = 0;
    while (term != nullptr && *term != '\0') {
      char* next;
      value += *term == '$' ? std::strtoul(term + 1, &next, 16) : std::strtoul(term, &next, 10);
      term = *next == '+' ? next + 1 : nullptr;
    }
    for (int i = bytes - 1; i >= 0; --i)
      std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), out);
  }
  std::fclose(in);
  return std::fclose(out) == 0;
}

}  // namespace varnoke::bench
