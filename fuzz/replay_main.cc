// Runs a fuzz target without libFuzzer: on every file named (or inside every folder named),
// then on deterministic mutations of them made from the dictionary's words. Used by the
// tests; a clang build with -fsanitize=fuzzer uses libFuzzer's own driver instead.
//   <target> [-runs=N] [-seed=S] [-dict=FILE] FILE_OR_FOLDER...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dictionary in libFuzzer's form: one "word" per line, with \\ \" and \xHH escapes.
std::vector<Bytes> ReadDictionary(const std::string& path) {
  std::vector<Bytes> words;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    Bytes word;
    for (size_t i = open + 1; i < close; ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < close) {
        char e = line[++i];
        if (e == 'x' && i + 2 < close) {
          c = static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        } else {
          c = e;
        }
      }
      word.push_back(static_cast<uint8_t>(c));
    }
    words.push_back(word);
  }
  return words;
}

// One random edit: flip a byte, delete a stretch, insert a word or a random byte, or repeat
// a stretch of the input.
void Mutate(Bytes& data, const std::vector<Bytes>& words, std::mt19937& random) {
  auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
  size_t at = pick(data.size() + 1);
  switch (random() % 5) {
    case 0:
      if (!data.empty()) data[pick(data.size())] ^= static_cast<uint8_t>(1u << (random() % 8));
      break;
    case 1:
      if (at < data.size()) {
        data.erase(
            data.begin() + static_cast<std::ptrdiff_t>(at),
            data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + 1 + pick(16))));
      }
      break;
    case 2:
      if (!words.empty()) {
        const Bytes& word = words[pick(words.size())];
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), word.begin(), word.end());
      }
      break;
    case 3:
      data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
      break;
    default:
      if (at < data.size()) {
        size_t length = std::min(data.size() - at, 1 + pick(32));
        Bytes stretch(data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + length));
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size() + 1)),
                    stretch.begin(), stretch.end());
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 0;
  unsigned seed = 1;
  std::vector<Bytes> words;
  std::vector<Bytes> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::atol(arg.c_str() + 6);
    } else if (arg.rfind("-seed=", 0) == 0) {
      seed = static_cast<unsigned>(std::atol(arg.c_str() + 6));
    } else if (arg.rfind("-dict=", 0) == 0) {
      words = ReadDictionary(arg.substr(6));
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) inputs.push_back(ReadFile(entry.path()));
      }
    } else {
      inputs.push_back(ReadFile(arg));
    }
  }
  if (inputs.empty()) inputs.emplace_back();

  for (const Bytes& input : inputs) LLVMFuzzerTestOneInput(input.data(), input.size());

  std::mt19937 random(seed);
  for (long run = 0; run < runs; ++run) {
    Bytes data = inputs[static_cast<size_t>(run) % inputs.size()];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) Mutate(data, words, random);
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::printf("%zu inputs and %ld mutations ran\n", inputs.size(), runs);
  return 0;
}
