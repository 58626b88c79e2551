// The baseline of the swapped copies: a tight loop that reads a file in page-aligned 256 KiB
// blocks, reverses every group of 2 or 4 bytes and writes the blocks to another file.
// Usage: swap_loop_bench IN OUT GROUP
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: swap_loop_bench IN OUT GROUP\n");
    return 2;
  }
  int group = std::atoi(argv[3]);
  int in = open(argv[1], O_RDONLY);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || (group != 2 && group != 4)) return 1;
  constexpr size_t kBlock = size_t{1} << 18;
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock));
  for (;;) {
    ssize_t got = read(in, block, kBlock);
    if (got < 0) return 1;
    if (got == 0) break;
    size_t n = static_cast<size_t>(got);
    if (group == 2) {
      for (size_t i = 0; i + 2 <= n; i += 2) std::swap(block[i], block[i + 1]);
    } else {
      for (size_t i = 0; i + 4 <= n; i += 4) {
        std::swap(block[i], block[i + 3]);
        std::swap(block[i + 1], block[i + 2]);
      }
    }
    if (write(out, block, n) != got) return 1;
  }
  std::free(block);
  return close(out) == 0 ? 0 : 1;
}
