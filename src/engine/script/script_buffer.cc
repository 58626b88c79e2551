#include "engine/script/script_buffer.h"

#include <algorithm>
#include <iterator>

#include "engine/platform.h"
#include "engine/script/script_text.h"

namespace varnoke {

namespace {

// Reads a file and decodes its text; why is set when the file opened but can't be read.
Status ReadText(Platform& platform, const std::string& path, std::vector<uint8_t>& bytes,
                std::optional<Message>& why) {
  PlatformReason reason;
  if (Failed(platform.ReadWholeFile(path, bytes, &reason))) {
    if (reason.Code != ReasonCode::None) why = Msg(MessageId::Plain, std::move(reason));
    return Status::Failed;
  }
  return DecodeScript(bytes, why);
}

}  // namespace

Status LoadScript(Platform& platform, const std::string& path, const std::string& name,
                  ScriptBuffer& buffer, std::optional<Message>* why) {
  ReleaseScript(buffer);
  std::optional<Message> reason;
  if (Failed(ReadText(platform, path, buffer.Data, reason))) {
    buffer.Data.clear();
    if (why != nullptr) *why = std::move(reason);
    return Status::Failed;
  }
  buffer.Origins = {{0, name}};
  buffer.Lines.Made = false;  // new bytes may stand where the old ones stood
  return Status::Ok;
}

Status AppendFile(Platform& platform, const std::string& path, const std::string& name,
                  ScriptBuffer& buffer, std::optional<Message>* why) {
  std::vector<uint8_t> more;
  std::optional<Message> reason;
  if (Failed(ReadText(platform, path, more, reason))) {
    if (why != nullptr) *why = std::move(reason);
    // The bytes held before are dropped too: a half-assembled script must not run.
    ReleaseScript(buffer);
    return Status::Failed;
  }
  buffer.Origins.push_back({buffer.Data.size(), name});
  buffer.Data.insert(buffer.Data.end(), more.begin(), more.end());
  return Status::Ok;
}

namespace {

// A line ends at a LF, and at a CR that no LF follows (a CR LF ends it at the LF).
bool EndsLine(const std::vector<uint8_t>& data, size_t i) {
  uint8_t c = data[i];
  return c == '\n' || (c == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'));
}

const LineIndex& LinesOf(const ScriptBuffer& buffer) {
  LineIndex& index = buffer.Lines;
  const std::vector<uint8_t>& data = buffer.Data;
  if (index.Made && index.Data == data.data() && index.Size == data.size()) return index;
  size_t blocks = data.size() / LineIndex::kLineBlock + 1;
  index.LinesBefore.assign(blocks, 0);
  index.LineStart.assign(blocks, 0);
  uint64_t lines = 0;
  uint64_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % LineIndex::kLineBlock == 0) {
      index.LinesBefore[i / LineIndex::kLineBlock] = lines;
      index.LineStart[i / LineIndex::kLineBlock] = start;
    }
    if (EndsLine(data, i)) {
      ++lines;
      start = i + 1;
    }
  }
  if (data.size() % LineIndex::kLineBlock == 0) {
    index.LinesBefore[blocks - 1] = lines;
    index.LineStart[blocks - 1] = start;
  }
  index.Data = data.data();
  index.Size = data.size();
  index.Made = true;
  return index;
}

// The line ends in the bytes before end, and where the line that end is in starts.
struct LineCount {
  uint64_t Count;
  uint64_t LineStart;
};
LineCount CountLines(const ScriptBuffer& buffer, size_t end) {
  const LineIndex& index = LinesOf(buffer);
  size_t block = end / LineIndex::kLineBlock;
  LineCount before{index.LinesBefore[block], index.LineStart[block]};
  for (size_t i = block * LineIndex::kLineBlock; i < end; ++i) {
    if (EndsLine(buffer.Data, i)) {
      ++before.Count;
      before.LineStart = i + 1;
    }
  }
  return before;
}

}  // namespace

SourceLocation Locate(const ScriptBuffer& buffer, size_t position) {
  SourceLocation location;
  size_t start = 0;  // where the file the byte came from starts in the data
  // The last file that starts at or before the byte.
  auto after =
      std::upper_bound(buffer.Origins.begin(), buffer.Origins.end(), position,
                       [](size_t at, const ScriptOrigin& origin) { return at < origin.Offset; });
  if (after != buffer.Origins.begin()) {
    start = std::prev(after)->Offset;
    location.File = std::prev(after)->Name;
  }
  // Lines are counted from the start of the file the byte came from.
  size_t end = std::min(position, buffer.Data.size());
  start = std::min(start, end);  // Data may have been cut since the file was added
  LineCount at = CountLines(buffer, end);
  location.Line = static_cast<size_t>(at.Count - CountLines(buffer, start).Count) + 1;
  size_t line_start = std::max(start, static_cast<size_t>(at.LineStart));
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

void ReleaseScript(ScriptBuffer& buffer) {
  buffer.Data.clear();
  buffer.Data.shrink_to_fit();
  buffer.Origins.clear();
  buffer.TokenStart = 0;
  buffer.Notes.clear();
  buffer.Position = 0;
  buffer.CurrentChar = kEndMarker;
  buffer.LookAheadIsEnd = true;
  buffer.Lines = LineIndex{};
}

void StartReading(ScriptBuffer& buffer) {
  buffer.Lines.Made = false;  // the bytes may have been replaced since the last scan
  buffer.Position = 0;
  Advance(buffer);
}

}  // namespace varnoke
