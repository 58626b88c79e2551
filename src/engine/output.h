// Writing lines through the host, and printf-style formatting of message texts.
#pragma once

#include <string>
#include <string_view>

namespace varnoke {

class Host;

// Writes one line: the text as it stands, followed by a line feed unless it ends with one.
// The text is never taken as a format.
void OutputLine(Host& host, std::string_view text);

// Fills a printf-style format; the result has any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace varnoke
