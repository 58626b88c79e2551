#include "engine/script/script_text.h"

namespace varnoke {
namespace {

void AppendUtf8(std::vector<uint8_t>& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<uint8_t>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | (code >> 6)));
    out.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<uint8_t>(0xE0 | (code >> 12)));
    out.push_back(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xF0 | (code >> 18)));
    out.push_back(static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
  }
}

// UTF-16 after its byte order mark, little-endian or big-endian. A lone surrogate becomes
// U+FFFD, the replacement character.
std::vector<uint8_t> FromUtf16(const std::vector<uint8_t>& bytes, bool little) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) {
    return little ? static_cast<uint32_t>(bytes[i] | (bytes[i + 1] << 8))
                  : static_cast<uint32_t>((bytes[i] << 8) | bytes[i + 1]);
  };
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        code = 0xFFFD;
      }
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

Status DecodeScript(std::vector<uint8_t>& bytes, std::optional<Message>& why) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes.erase(bytes.begin(), bytes.begin() + 3);
    return Status::Ok;
  }
  bool little = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  bool big = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (!little && !big) return Status::Ok;
  if (bytes.size() % 2 != 0) {
    why = Msg(MessageId::ScriptOddUtf16);
    return Status::Failed;
  }
  bytes = FromUtf16(bytes, little);
  return Status::Ok;
}

}  // namespace varnoke
