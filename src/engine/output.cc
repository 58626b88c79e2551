/*
 * Passes lines to the front end, fills printf-style formats and reports failures to the engine,
 * the general message before its detail.
 */
#include "engine/output.h"

#include <cstdarg>
#include <cstdio>

#include "engine/diagnostic.h"
#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/messages.h"

namespace varnoke {

void OutputLine(FrontEnd& front, std::string_view text) {
  // Empty text is tested first, as back() needs a character; it comes out as a bare line feed.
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
  // This call only measures, and it uses up args, so the second one needs the copy.
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // An empty result or a formatting error (negative length) gives an empty string.
  if (length > 0) {
    // One byte more for the terminating zero, cut off again below: "abc" takes 4 bytes, then 3.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

void ReportCantWrite(Engine& engine, const std::string& path, std::optional<Message> detail) {
  engine.Fail(Msg(MessageId::CantWriteFile, path));
  engine.Fail(Msg(MessageId::DiskMayBeFull));
  if (detail) engine.FailBecause(std::move(*detail));
}

void ReportCantRead(Engine& engine, const std::string& name, const PlatformReason& reason) {
  if (reason.Code == ReasonCode::None) {
    engine.Fail(Msg(MessageId::LoadedFileChanged, name));
  } else {
    engine.Fail(Msg(MessageId::CantReadFile, name, reason));
  }
}

void ReportUnableToFit(Engine& engine, uint64_t end, uint64_t limit) {
  engine.Fail(Msg(MessageId::UnableToFit));
  engine.Fail(Msg(MessageId::SizeExceedsMax, end, limit));
}

}  // namespace varnoke
