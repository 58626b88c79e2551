// Writing the engine's UTF-8 text to a standard stream.
#pragma once

#include <cstdio>
#include <string_view>

namespace varnoke {

// Writes text to stream and flushes it. A Windows console gets the text as characters (text
// that is not UTF-8 is read in the ANSI code page); a file or a pipe gets the bytes.
void WriteText(std::FILE* stream, std::string_view text);

}  // namespace varnoke
