// How much the page takes: its memory is a browser's WebAssembly memory (at most 2 GiB here),
// which holds the files given, the outputs and the engine's own copies. Larger files are
// refused with a message before they are read, never by running out of memory midway.
#pragma once

#include <cstdint>

namespace varnoke::web {

// One file given.
inline constexpr uint64_t kLargestFile = uint64_t{512} << 20;
// All files given, together.
inline constexpr uint64_t kLargestFiles = uint64_t{768} << 20;

}  // namespace varnoke::web
