// Writing lines through the front end, printf-style formatting of message texts, and the
// failures whose report takes more than one line or is made by several commands (each made in
// one place).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/diagnostic.h"

namespace varnoke {

class Engine;
class FrontEnd;
struct PlatformReason;

// Writes one line: the text as it stands, followed by a line feed unless it ends with one.
// The text is never taken as a format.
void OutputLine(FrontEnd& front, std::string_view text);

// Fills a printf-style format; the result has any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Can't write file: <path>" and the line on a full disk or a write-protected file.
// detail, when given, is the file tried and why it can't be written.
void ReportCantWrite(Engine& engine, const std::string& path, std::optional<Message> detail = {});

// "Can't read file <name>: <reason>" for a read that failed with the system's reason, or,
// without one, that the file has changed on disk since it was loaded.
void ReportCantRead(Engine& engine, const std::string& name, const PlatformReason& reason);

// "Unable to fit data." and the size line for an end beyond the limit (either may be past
// 32 bits).
void ReportUnableToFit(Engine& engine, uint64_t end, uint64_t limit);

}  // namespace varnoke
