// The entry every fuzz target defines; libFuzzer calls it, and so does the replay driver.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Stops the process the way a sanitizer would, so a broken invariant counts as a crash.
void FuzzCheck(bool holds, const char* what);
