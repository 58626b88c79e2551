// Prints the numbers 1 to N, one a line, as a program like seq does: through the C library's
// stdout, which into a pipe or a file keeps the lines and writes them in large pieces.
//   gui_flood_win32_print N [printf]
// Each line is formatted apart and written with fputs: Wine's C library writes every printf
// call into a pipe at once (one write a line, buffered or not), so with printf the program
// writes small pieces, as cmd's echo does. "printf" prints with printf all the same.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  long long count = argc > 1 ? std::atoll(argv[1]) : 0;
  bool plain_printf = argc > 2 && std::strcmp(argv[2], "printf") == 0;
  char line[32];
  for (long long i = 1; i <= count; ++i) {
    if (plain_printf) {
      std::printf("%lld\n", i);
    } else {
      std::snprintf(line, sizeof line, "%lld\n", i);
      std::fputs(line, stdout);
    }
  }
  return 0;
}
