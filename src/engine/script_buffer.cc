#include "engine/script_buffer.h"

#include "engine/platform.h"

namespace varnoke {

Status LoadScript(Platform& platform, const std::string& path, ScriptBuffer& buffer) {
  ReleaseScript(buffer);
  if (!Failed(platform.ReadWholeFile(path, buffer.Data))) return Status::Ok;
  buffer.Data.clear();
  return Status::Failed;
}

Status AppendFile(Platform& platform, const std::string& path, ScriptBuffer& buffer) {
  std::vector<uint8_t> more;
  if (Failed(platform.ReadWholeFile(path, more))) {
    // The bytes held before are dropped too: a half-assembled script must not run.
    ReleaseScript(buffer);
    return Status::Failed;
  }
  buffer.Data.insert(buffer.Data.end(), more.begin(), more.end());
  return Status::Ok;
}

void ReleaseScript(ScriptBuffer& buffer) {
  buffer.Data.clear();
  buffer.Data.shrink_to_fit();
  buffer.Position = 0;
  buffer.CurrentChar = kEndMarker;
  buffer.LookAheadIsEnd = true;
}

void StartReading(ScriptBuffer& buffer) {
  buffer.Position = 0;
  Advance(buffer);
}

}  // namespace varnoke
