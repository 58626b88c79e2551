#include "engine/output.h"

#include <cstdarg>
#include <cstdio>

#include "engine/host.h"

namespace varnoke {

void OutputLine(Host& host, std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    host.WriteOutput(text);
    return;
  }
  std::string line(text);
  line.push_back('\n');
  host.WriteOutput(line);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace varnoke
