/*
 * Prints the broken rule to stderr and aborts, which a fuzzer records as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.h"

void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
