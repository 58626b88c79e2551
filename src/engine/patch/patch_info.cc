/*
 * Tells a patch's format from its first bytes, walks its records or actions without building a
 * result, and turns the facts found into lines of text. ReadPatchInfo resets the PatchInfo and
 * hands it to ReadIps or ReadBps, which fill it as they go, so after a failure it holds what was
 * gathered up to then. PatchReader tests lengths against the patch's end, so a field that runs
 * past it ends the walk as Damaged. PatchInfoLines works from the filled PatchInfo alone and
 * passes metadata through ShownText, which escapes its control characters.
 */
#include "engine/patch/patch_info.h"

#include <algorithm>
#include <cstddef>

#include "engine/diagnostic.h"
#include "engine/messages.h"
#include "engine/patch/patch_bps.h"
#include "engine/patch/patch_ips.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// The three CRC-32s at the end of a BPS patch.
constexpr uint64_t kBpsSums = 12;
// The length that may follow the IPS end marker.
constexpr uint64_t kIpsTruncateSize = 3;

// The bytes 78 56 34 12 give 0x12345678. Each byte is widened to uint32_t before its shift, since
// a plain uint8_t would become an int, too small for 0x80 << 24.
uint32_t LittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

PatchOutcome ReadIps(InputFile& patch, PatchInfo& info) {
  PatchReader reader(patch, patch.Size());
  PatchOutcome outcome = reader.Skip(sizeof kIpsHeader);
  while (outcome == PatchOutcome::Done) {
    uint64_t offset, size;
    if ((outcome = reader.ReadBigEndian(3, offset)) != PatchOutcome::Done) break;
    // The marker stands where an offset would and no size follows it, so it must be recognised
    // before two more bytes are read. This is the loop's one exit with Done.
    if (offset == kIpsEofOffset) break;
    if ((outcome = reader.ReadBigEndian(2, size)) != PatchOutcome::Done) break;
    ++info.Records;
    // Size 0 marks a run: size then takes the run's own length, and the byte to repeat follows. 00
    // 00 10, 00 00, 00 20, FF is a run of 32 bytes at offset 16, so Reaches becomes at least 48.
    if (size == 0) {
      ++info.RunRecords;
      if ((outcome = reader.ReadBigEndian(2, size)) != PatchOutcome::Done) break;
      outcome = reader.Skip(1);
    } else {
      outcome = reader.Skip(size);
    }
    // A run of length 0 writes nothing and reaches nowhere.
    if (size != 0) info.Reaches = std::max(info.Reaches, offset + size);
  }
  if (outcome != PatchOutcome::Done) return outcome;
  // Exactly three bytes after the marker are a length; none is a plain end, and any other count is
  // Damaged.
  if (reader.Left() == kIpsTruncateSize) {
    info.Truncates = true;
    return reader.ReadBigEndian(3, info.TruncateSize);
  }
  return reader.Left() == 0 ? PatchOutcome::Done : PatchOutcome::Damaged;
}

PatchOutcome ReadBps(InputFile& patch, WorkProgress& progress, PatchInfo& info) {
  uint64_t size = patch.Size();
  // Without this test, size - kBpsSums would wrap around for a tiny file.
  if (size < sizeof kBpsHeader + kBpsSums) return PatchOutcome::Damaged;
  uint8_t sums[kBpsSums];
  if (Failed(patch.ReadAt(size - kBpsSums, sums))) return PatchOutcome::PatchChanged;
  info.SourceCrc = LittleEndian32(sums);
  info.TargetCrc = LittleEndian32(sums + 4);
  info.PatchCrc = LittleEndian32(sums + 8);
  // The sum covers everything but the last four bytes, which hold the sum itself. A mismatch
  // doesn't stop the reading: both values are kept for PatchInfoLines to compare.
  PatchOutcome outcome =
      FileCrc(patch, size - 4, progress, PatchOutcome::PatchChanged, info.PatchCrcFound);
  if (outcome != PatchOutcome::Done) return outcome;

  // The reader ends before the three sums, so Left() is 0 right after the last action and no
  // action can run into them.
  PatchReader reader(patch, size - kBpsSums);
  uint64_t metadata = 0;
  outcome = reader.Skip(sizeof kBpsHeader);
  if (outcome == PatchOutcome::Done) outcome = reader.ReadNumber(info.SourceSize);
  if (outcome == PatchOutcome::Done) outcome = reader.ReadNumber(info.TargetSize);
  if (outcome == PatchOutcome::Done) outcome = reader.ReadNumber(metadata);
  if (outcome != PatchOutcome::Done) return outcome;
  // A damaged size must not make a buffer larger than the patch.
  if (metadata > reader.Left()) return PatchOutcome::Damaged;
  info.Metadata.resize(static_cast<size_t>(metadata));
  if ((outcome = reader.Read(info.Metadata)) != PatchOutcome::Done) return outcome;
  while (reader.Left() != 0) {
    uint64_t number;
    if ((outcome = reader.ReadNumber(number)) != PatchOutcome::Done) return outcome;
    // The low two bits are the kind, the rest is the length less one, so no action is empty: 13 is
    // kind 1 with length (13 >> 2) + 1 = 4.
    uint64_t length = (number >> 2) + 1;
    auto kind = static_cast<BpsAction>(number & 3);
    ++info.Actions[number & 3];
    // The sum is only shown: past 64 bits it stays at the most.
    info.ActionsSize =
        length > UINT64_MAX - info.ActionsSize ? UINT64_MAX : info.ActionsSize + length;
    // A TargetRead carries its new bytes in the patch, and they must be passed over to reach the
    // next action. The two copies carry a distance instead, and a SourceRead nothing more.
    if (kind == BpsAction::TargetRead) {
      outcome = reader.Skip(length);
    } else if (kind != BpsAction::SourceRead) {
      // Read just to move past it; the value isn't used.
      uint64_t distance;
      outcome = reader.ReadNumber(distance);
    }
    if (outcome != PatchOutcome::Done) return outcome;
  }
  return PatchOutcome::Done;
}

// The length of the UTF-8 sequence of a printable character that starts at bytes[at], or 0
// when none does there (a stray or overlong byte, a surrogate, past U+10FFFF, a control).
size_t Utf8Length(const std::vector<uint8_t>& bytes, size_t at) {
  uint8_t lead = bytes[at];
  // Lead bytes 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong
  // forms, so these give 0. So does ASCII, which ShownText handles itself.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > bytes.size()) return 0;
  // The mask keeps the lead's payload: five bits for length 2, four for 3, three for 4. E2 82 AC
  // starts as 2, becomes 0x82, then 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[at + i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (bytes[at + i] & 0x3F);
  }
  // The least code that needs each length, indexed by length. E0 80 80 decodes to 0, below 0x800,
  // so it is refused as overlong.
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // The C1 control characters are control characters too.
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

}  // namespace

uint64_t PatchInfoLength(const InputFile& patch) {
  return patch.Size();
}

PatchOutcome ReadPatchInfo(InputFile& patch, WorkProgress& progress, PatchInfo& info) {
  // Counts and sums are added to while reading, so a reused info must start from zero.
  info = PatchInfo{};
  info.PatchSize = patch.Size();
  uint8_t start[std::max(sizeof kIpsHeader, sizeof kBpsHeader)] = {};
  // A file shorter than the longest header is read as far as it goes, and the format tests see
  // just those bytes.
  size_t length = static_cast<size_t>(std::min<uint64_t>(patch.Size(), sizeof start));
  if (Failed(patch.ReadAt(0, std::span<uint8_t>(start, length)))) return PatchOutcome::PatchChanged;
  std::span<const uint8_t> bytes(start, length);
  if (IsIpsPatch(bytes)) {
    info.Format = PatchInfo::Ips;
    return ReadIps(patch, info);
  }
  if (IsBpsPatch(bytes)) {
    info.Format = PatchInfo::Bps;
    return ReadBps(patch, progress, info);
  }
  return PatchOutcome::Damaged;
}

std::string ShownText(const std::vector<uint8_t>& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t at = 0; at < bytes.size();) {
    uint8_t c = bytes[at];
    if (c >= 0x20 && c < 0x7F) {
      // A doubled backslash keeps a backslash and an n in the data apart from an escaped line
      // feed.
      if (c == '\\') text += '\\';
      text += static_cast<char>(c);
      ++at;
    } else if (size_t length = c >= 0x80 ? Utf8Length(bytes, at) : 0; length != 0) {
      text.append(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
    } else {
      // Reached by control characters, 0x7F and bytes that start no accepted sequence. One byte is
      // taken at a time, so the byte after a bad lead is examined afresh: C3 41 shows as \xC3A.
      text += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "";
      if (c != '\n' && c != '\r' && c != '\t') {
        text += "\\x";
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
      ++at;
    }
  }
  return text;
}

// Whatever isn't Ips is shown as BPS, Unknown included, so call this after ReadPatchInfo has
// returned Done.
std::vector<std::string> PatchInfoLines(const PatchInfo& info) {
  std::vector<std::string> lines;
  auto line = [&lines](Message message) { lines.push_back(RenderMessage(message)); };
  if (info.Format == PatchInfo::Ips) {
    line(Msg(MessageId::PatchInfoFormat, "IPS"));
    line(Msg(MessageId::PatchInfoPatchSize, info.PatchSize));
    line(Msg(MessageId::PatchInfoRecords, info.Records));
    line(Msg(MessageId::PatchInfoRunRecords, info.RunRecords));
    line(Msg(MessageId::PatchInfoReaches, info.Reaches));
    if (info.Truncates) line(Msg(MessageId::PatchInfoTruncates, info.TruncateSize));
    return lines;
  }
  line(Msg(MessageId::PatchInfoFormat, "BPS"));
  line(Msg(MessageId::PatchInfoPatchSize, info.PatchSize));
  line(Msg(MessageId::PatchInfoSourceSize, info.SourceSize));
  line(Msg(MessageId::PatchInfoTargetSize, info.TargetSize));
  line(Msg(MessageId::PatchInfoMetadataSize, info.Metadata.size()));
  if (!info.Metadata.empty()) line(Msg(MessageId::PatchInfoMetadataText, ShownText(info.Metadata)));
  uint64_t actions = info.Actions[0] + info.Actions[1] + info.Actions[2] + info.Actions[3];
  line(Msg(MessageId::PatchInfoActions, actions));
  // The names stand in the order of the kind bits that index Actions.
  static const char* const kKinds[] = {"SourceRead", "TargetRead", "SourceCopy", "TargetCopy"};
  for (size_t kind = 0; kind < 4; ++kind) {
    line(Msg(MessageId::PatchInfoActionKind, kKinds[kind], info.Actions[kind]));
  }
  line(Msg(MessageId::PatchInfoActionsMake, info.ActionsSize));
  line(Msg(MessageId::PatchInfoSourceCrc, info.SourceCrc));
  line(Msg(MessageId::PatchInfoTargetCrc, info.TargetCrc));
  if (info.PatchCrc == info.PatchCrcFound) {
    line(Msg(MessageId::PatchInfoPatchCrc, info.PatchCrc));
  } else {
    line(Msg(MessageId::PatchInfoPatchCrcWrong, info.PatchCrc, info.PatchCrcFound));
  }
  return lines;
}

}  // namespace varnoke
