// A whole script file in memory, with its read position and its own look-ahead byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnoke {

class Host;

// What the byte reader gives once the data is exhausted: a carriage return, so that the
// end of the data reads like a line end.
constexpr uint8_t kEndMarker = 0x0D;

struct ScriptBuffer {
  std::vector<uint8_t> Data;
  size_t Position = 0;               // index of the byte the reader fetches next
  uint8_t CurrentChar = kEndMarker;  // the look-ahead byte of this script's scan
  bool LookAheadIsEnd = true;        // the look-ahead is the end marker, not a byte of Data

  size_t Size() const { return Data.size(); }
};

// Replaces the buffer's bytes with the file's; false (buffer emptied) when it cannot be read.
bool LoadScript(Host& host, const std::string& path, ScriptBuffer& buffer);
// Appends the file's bytes; false when it cannot be read, and the buffer is then emptied.
bool AppendFile(Host& host, const std::string& path, ScriptBuffer& buffer);
// Frees the bytes and resets the position and look-ahead.
void ReleaseScript(ScriptBuffer& buffer);
// Returns the next byte and moves on, or the end marker once the data is exhausted.
uint8_t NextChar(ScriptBuffer& buffer);
// Moves the look-ahead to the next byte (or to the end marker).
void Advance(ScriptBuffer& buffer);
// True when the look-ahead holds no byte of the script: everything has been examined.
inline bool AtEnd(const ScriptBuffer& buffer) {
  return buffer.LookAheadIsEnd;
}
// Starts a scan from the first byte: the look-ahead then holds that byte.
void StartReading(ScriptBuffer& buffer);

}  // namespace varnoke
