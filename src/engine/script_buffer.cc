/*
 * Gathers script files into one run of decoded bytes and turns a byte position back into file,
 * line and column. Loading and appending both record in Origins where a file's bytes begin, and
 * Locate searches that list. A load or append that fails leaves no bytes behind. StartReading must
 * come before a scan, because loading leaves the look-ahead at the end marker.
 */
#include "engine/script_buffer.h"

#include <algorithm>

#include "engine/platform.h"
#include "engine/script_text.h"

namespace varnoke {

Status LoadScript(Platform& platform, const std::string& path, const std::string& name,
                  ScriptBuffer& buffer, std::string* why) {
  // Done before the read, so that a failure can't leave the old script's origins, notes or
  // position behind.
  ReleaseScript(buffer);
  std::string reason;
  if (Failed(platform.ReadWholeFile(path, buffer.Data, &reason)) ||
      Failed(DecodeScript(buffer.Data, reason))) {
    buffer.Data.clear();
    if (why != nullptr) *why = reason;
    return Status::Failed;
  }
  buffer.Origins = {{0, name}};
  return Status::Ok;
}

Status AppendFile(Platform& platform, const std::string& path, const std::string& name,
                  ScriptBuffer& buffer, std::string* why) {
  std::vector<uint8_t> more;
  std::string reason;
  if (Failed(platform.ReadWholeFile(path, more, &reason)) || Failed(DecodeScript(more, reason))) {
    if (why != nullptr) *why = reason;
    // The bytes held before are dropped too: a half-assembled script must not run.
    ReleaseScript(buffer);
    return Status::Failed;
  }
  // The offset is taken before the bytes go in: with 100 bytes held, the new file starts at 100.
  // This also keeps Origins sorted, which Locate needs.
  buffer.Origins.push_back({buffer.Data.size(), name});
  buffer.Data.insert(buffer.Data.end(), more.begin(), more.end());
  return Status::Ok;
}

SourceLocation Locate(const ScriptBuffer& buffer, size_t position) {
  SourceLocation location;
  size_t start = 0;  // where the file the byte came from starts in the data
  for (const ScriptOrigin& origin : buffer.Origins) {
    // An empty file shares its offset with the next one; the later entry then wins.
    if (origin.Offset > position) break;
    start = origin.Offset;
    location.File = origin.Name;
  }
  size_t end = std::min(position, buffer.Data.size());
  size_t line_start = start;
  for (size_t i = start; i < end; ++i) {
    uint8_t c = buffer.Data[i];
    // In "a\r\nb" only the LF counts, so 'b' at position 3 gets column 1.
    bool line_end =
        c == '\n' || (c == '\r' && (i + 1 >= buffer.Data.size() || buffer.Data[i + 1] != '\n'));
    if (line_end) {
      ++location.Line;
      line_start = i + 1;
    }
  }
  // Columns count bytes, so a two-byte UTF-8 character takes two.
  location.Column = position - line_start + 1;
  return location;
}

std::string WordAt(const ScriptBuffer& buffer, size_t position) {
  std::string word;
  for (size_t i = position; i < buffer.Data.size(); ++i) {
    uint8_t c = buffer.Data[i];
    bool letter_or_digit =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter_or_digit) break;
    word.push_back(static_cast<char>(c));
  }
  return word;
}

std::string FormatLocation(const SourceLocation& location) {
  return location.File + ":" + std::to_string(location.Line) + ":" +
         std::to_string(location.Column);
}

void ReleaseScript(ScriptBuffer& buffer) {
  buffer.Data.clear();
  buffer.Data.shrink_to_fit();
  buffer.Origins.clear();
  buffer.TokenStart = 0;
  buffer.Notes.clear();
  buffer.Position = 0;
  buffer.CurrentChar = kEndMarker;
  buffer.LookAheadIsEnd = true;
}

void StartReading(ScriptBuffer& buffer) {
  // Advance fetches from Position, so the reset comes first; on an empty buffer AtEnd is then true
  // at once.
  buffer.Position = 0;
  Advance(buffer);
}

}  // namespace varnoke
