#include "engine/output.h"

#include <cstdarg>
#include <cstdio>

#include "engine/front_end.h"
#include "engine/messages.h"

namespace varnoke {

void OutputLine(FrontEnd& front, std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    front.WriteOutput(text);
    return;
  }
  std::string line(text);
  line.push_back('\n');
  front.WriteOutput(line);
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

void ReportCantWrite(FrontEnd& front, const std::string& path) {
  OutputLine(front, Format(msg::kCantWriteFile, path.c_str()));
  OutputLine(front, msg::kDiskMayBeFull);
}

void ReportCantRead(FrontEnd& front, const std::string& name, const std::string& reason) {
  if (reason.empty()) {
    OutputLine(front, Format(msg::kLoadedFileChanged, name.c_str()));
  } else {
    OutputLine(front, Format(msg::kCantReadFile, name.c_str(), reason.c_str()));
  }
}

void ReportUnableToFit(FrontEnd& front, uint64_t end, uint64_t limit) {
  OutputLine(front, msg::kUnableToFit);
  OutputLine(front, Format(msg::kSizeExceedsMax, static_cast<unsigned long long>(end),
                           static_cast<unsigned long long>(limit)));
}

}  // namespace varnoke
