#include "engine/script/script_text.h"

#include <algorithm>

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

// The code units looked at to tell UTF-16 without a byte order mark.
constexpr size_t kUnitsLookedAt = 4096;

// UTF-16 without a byte order mark, as some editors and programs save it: the first character
// is ASCII (a NUL byte beside another), and so is at least half of the text's start (most of a
// script is ASCII; a UTF-8 or ASCII script has no NUL bytes at all). little: the NUL bytes are
// the second of each pair.
bool LooksLikeUtf16(const std::vector<uint8_t>& bytes, bool little) {
  if (bytes.size() < 2) return false;
  size_t zero = little ? 1 : 0;
  if (bytes[zero] != 0 || bytes[1 - zero] == 0) return false;
  size_t units = std::min(bytes.size() / 2, kUnitsLookedAt);
  size_t ascii = 0;
  for (size_t i = 0; i < units; ++i) {
    if (bytes[2 * i + zero] == 0 && bytes[2 * i + 1 - zero] != 0) ++ascii;
  }
  return ascii * 2 >= units;
}

// UTF-16, little-endian or big-endian, from its first byte (skip: after its byte order mark).
// A lone surrogate becomes U+FFFD, the replacement character.
std::vector<uint8_t> FromUtf16(const std::vector<uint8_t>& bytes, bool little, size_t skip) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) {
    return little ? static_cast<uint32_t>(bytes[i] | (bytes[i + 1] << 8))
                  : static_cast<uint32_t>((bytes[i] << 8) | bytes[i + 1]);
  };
  for (size_t i = skip; i + 1 < bytes.size(); i += 2) {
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
  size_t skip = 2;
  if (!little && !big) {
    // Read as bytes it would be a first token of one letter, cut by a NUL byte.
    little = LooksLikeUtf16(bytes, true);
    big = !little && LooksLikeUtf16(bytes, false);
    if (!little && !big) return Status::Ok;
    skip = 0;
  }
  if (bytes.size() % 2 != 0) {
    why = Msg(MessageId::ScriptOddUtf16);
    return Status::Failed;
  }
  bytes = FromUtf16(bytes, little, skip);
  return Status::Ok;
}

}  // namespace varnoke
