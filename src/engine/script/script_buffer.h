// A whole script file in memory, with its read position and its own look-ahead byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/status.h"

namespace varnoke {

class Platform;

// What the byte reader gives once the data is exhausted: a carriage return, so that the
// end of the data reads like a line end.
constexpr uint8_t kEndMarker = 0x0D;

// Where a scan stands (position and look-ahead), so that a stretch can be read again.
struct ScriptMark {
  size_t Position;
  uint8_t CurrentChar;
  bool LookAheadIsEnd;
};

// Where a stretch of a script's bytes came from: the file's name as the user gave it.
struct ScriptOrigin {
  size_t Offset;  // the first byte of Data that came from the file
  std::string Name;
};

// Something the scanner read that is often a mistake, kept for the engine to warn about.
struct ScanNote {
  enum Kind : uint8_t {
    OtherQuote,     // a quoted text closed by the other quote character than the one it opened with
    Escape,         // a '\\' in quotes that made the character after it part of the text
    HexPrefix,      // a number written "0x...", which reads as 0
    QuoteOverLine,  // a quoted text that runs over a line end (an unclosed quote, most often)
    QuoteInWord,    // a closing quote with more of the word right after it ('DON'T)
  };
  Kind What;
  // The closing quote, the '\\', the number; for QuoteOverLine the opening quote.
  size_t Position;
  // QuoteOverLine: the closing quote, or kRunsToEnd when the script ends inside the text.
  size_t End = 0;
  static constexpr size_t kRunsToEnd = SIZE_MAX;
};

// Where the lines of a script's bytes run, so that a location is found in a few hundred steps
// however long the script: for every block of kLineBlock bytes, the line ends before it and
// where the line that runs into it starts. A few bytes a block, made when a location is first
// asked for (most runs ask for none).
struct LineIndex {
  static constexpr size_t kLineBlock = 512;
  const uint8_t* Data = nullptr;  // the bytes it was made for, and how many
  size_t Size = 0;
  bool Made = false;
  std::vector<uint64_t> LinesBefore;  // by block: the line ends in the bytes before it
  std::vector<uint64_t> LineStart;    // by block: where the line its first byte is in starts
};

struct ScriptBuffer {
  std::vector<uint8_t> Data;
  // The files the bytes came from, in order of Offset (an inject script is assembled from
  // several); for the locations of messages.
  std::vector<ScriptOrigin> Origins;
  size_t TokenStart = 0;             // index of the first byte of the token read last
  std::vector<ScanNote> Notes;       // what the scanner noted since the engine last looked
  size_t Position = 0;               // index of the byte the reader fetches next
  uint8_t CurrentChar = kEndMarker;  // the look-ahead byte of this script's scan
  bool LookAheadIsEnd = true;        // the look-ahead is the end marker, not a byte of Data
  mutable LineIndex Lines;           // made by Locate; dropped when Data is replaced

  size_t Size() const { return Data.size(); }
  // Where the scan stands now.
  ScriptMark Mark() const { return {Position, CurrentChar, LookAheadIsEnd}; }
  // Puts the scan back where Mark found it.
  void Rewind(const ScriptMark& mark) {
    Position = mark.Position;
    CurrentChar = mark.CurrentChar;
    LookAheadIsEnd = mark.LookAheadIsEnd;
  }
};

// Replaces the buffer's bytes with the file's text (a full path; see script_text.h); Failed
// (buffer emptied) when it cannot be read, and then why holds the reason when the file opened
// (a read that failed, or text that can't be read). name: how the messages name the file.
Status LoadScript(Platform& platform, const std::string& path, const std::string& name,
                  ScriptBuffer& buffer, std::optional<Message>* why = nullptr);
// Appends the file's text; Failed when it cannot be read, and the buffer is then emptied.
Status AppendFile(Platform& platform, const std::string& path, const std::string& name,
                  ScriptBuffer& buffer, std::optional<Message>* why = nullptr);

// The location of the byte at position (a line ends at a CR LF, a LF or a lone CR).
SourceLocation Locate(const ScriptBuffer& buffer, size_t position);
// The token of letters and digits that starts at position ("0x100" of "0x100+4").
std::string WordAt(const ScriptBuffer& buffer, size_t position);
// Frees the bytes and resets the position and look-ahead.
void ReleaseScript(ScriptBuffer& buffer);
// Returns the next byte and moves on, or the end marker once the data is exhausted.
inline uint8_t NextChar(ScriptBuffer& buffer) {
  if (buffer.Position < buffer.Data.size()) return buffer.Data[buffer.Position++];
  return kEndMarker;
}
// Moves the look-ahead to the next byte (or to the end marker).
inline void Advance(ScriptBuffer& buffer) {
  buffer.LookAheadIsEnd = buffer.Position >= buffer.Data.size();
  buffer.CurrentChar = NextChar(buffer);
}
// True when the look-ahead holds no byte of the script: everything has been examined.
inline bool AtEnd(const ScriptBuffer& buffer) {
  return buffer.LookAheadIsEnd;
}
// Starts a scan from the first byte: the look-ahead then holds that byte.
void StartReading(ScriptBuffer& buffer);

}  // namespace varnoke
