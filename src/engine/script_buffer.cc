#include "engine/script_buffer.h"

#include "engine/host.h"

namespace varnoke {

bool LoadScript(Host& host, const std::string& path, ScriptBuffer& buffer) {
  ReleaseScript(buffer);
  if (host.ReadWholeFile(path, buffer.Data)) return true;
  buffer.Data.clear();
  return false;
}

bool AppendFile(Host& host, const std::string& path, ScriptBuffer& buffer) {
  std::vector<uint8_t> more;
  if (!host.ReadWholeFile(path, more)) {
    // The bytes held before are dropped too: a half-assembled script must not run.
    ReleaseScript(buffer);
    return false;
  }
  buffer.Data.insert(buffer.Data.end(), more.begin(), more.end());
  return true;
}

void ReleaseScript(ScriptBuffer& buffer) {
  buffer.Data.clear();
  buffer.Data.shrink_to_fit();
  buffer.Position = 0;
  buffer.CurrentChar = kEndMarker;
  buffer.LookAheadIsEnd = true;
}

uint8_t NextChar(ScriptBuffer& buffer) {
  if (buffer.Position < buffer.Data.size()) return buffer.Data[buffer.Position++];
  return kEndMarker;
}

void Advance(ScriptBuffer& buffer) {
  buffer.LookAheadIsEnd = buffer.Position >= buffer.Data.size();
  buffer.CurrentChar = NextChar(buffer);
}

void StartReading(ScriptBuffer& buffer) {
  buffer.Position = 0;
  Advance(buffer);
}

}  // namespace varnoke
