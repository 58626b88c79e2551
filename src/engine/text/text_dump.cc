#include "engine/text/text_dump.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/output.h"

namespace varnoke {
namespace {

// A string the pointers point to: where it starts, its bytes with the end token, its label.
struct PointedString {
  uint64_t Offset = 0;
  uint64_t Length = 0;
  uint32_t FirstPointer = 0;
  std::string Spelled;
};

std::string LabelOf(uint32_t pointer) {
  return Format("Str_%04u", pointer);
}

// "- $8000" for the base of a string's pointer: the pointer is the string's offset less the
// base. A base of 2^31 or more reads better as what is added.
std::string BaseTerm(uint32_t base) {
  if (base == 0) return {};
  if (base >= 0x80000000u) return Format(" + $%X", 0u - base);
  return Format(" - $%X", base);
}

// The statements that write one pointer to label (or the number, for a pointer past the end).
void WritePointer(std::string& out, const PointerForm& form, const std::string& value) {
  switch (form.Bytes) {
    case 2:
      out += "WORD " + value + "\n";
      break;
    case 3:
      // No statement writes three bytes: a WORD and a BYTE, in the segment's order.
      if (form.Little) {
        out += "WORD " + value + " & $FFFF\n";
        out += "BYTE " + value + " / $10000\n";
      } else {
        out += "BYTE " + value + " / $10000\n";
        out += "WORD " + value + " & $FFFF\n";
      }
      break;
    default:
      out += "DWORD " + value + "\n";
      break;
  }
}

// A file name as a quoted operand holds it: a '\' would escape the letter after it, and '/'
// separates folders on every system.
std::string QuotedName(const std::string& name) {
  std::string shown = name;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return "\"" + shown + "\"";
}

// Reads the string at offset up to and with its end token.
DumpResult ReadString(const TextTable& table, uint64_t offset, uint64_t file_size,
                      const DumpReader& read, std::vector<DecodedItem>& items, uint64_t& length) {
  uint64_t window = 256;
  std::vector<uint8_t> bytes;
  for (;;) {
    uint64_t take = std::min(window, file_size - offset);
    bytes.resize(static_cast<size_t>(take));
    if (!read(offset, bytes)) return DumpResult::ReadFailed;
    size_t consumed = 0;
    DecodeResult result = table.Decode(bytes, offset + take >= file_size, items, consumed);
    if (result == DecodeResult::Ended) {
      length = consumed;
      return DumpResult::Done;
    }
    if (result == DecodeResult::Unended) return DumpResult::Problem;
    window *= 2;
  }
}

}  // namespace

bool ParsePointerForm(std::string_view word, PointerForm& form) {
  static constexpr struct {
    std::string_view Word;
    PointerForm Form;
  } kForms[] = {{"16LE", {2, true}},  {"16BE", {2, false}}, {"24LE", {3, true}},
                {"24BE", {3, false}}, {"32LE", {4, true}},  {"32BE", {4, false}}};
  for (const auto& known : kForms) {
    if (known.Word == word) {
      form = known.Form;
      return true;
    }
  }
  return false;
}

DumpResult DumpTextScript(const TextTable& table, const DumpRequest& request, uint64_t file_size,
                          const DumpReader& read, std::string& script, DumpProblem& problem) {
  if (table.EndToken().empty()) {
    problem = {MessageId::DumpNoEndToken, 0, 0};
    return DumpResult::Problem;
  }
  uint64_t table_length = uint64_t{request.Count} * request.Form.Bytes;
  if (request.TableOffset > file_size || table_length > file_size - request.TableOffset) {
    problem = {MessageId::DumpTableOutside, 0, request.TableOffset};
    return DumpResult::Problem;
  }
  std::vector<uint8_t> pointer_bytes(static_cast<size_t>(table_length));
  if (table_length > 0 && !read(request.TableOffset, pointer_bytes)) return DumpResult::ReadFailed;

  // Each pointer's string, by its offset: pointers to one string share its label.
  std::vector<uint32_t> values(request.Count);
  std::map<uint64_t, PointedString> strings;
  for (uint32_t i = 0; i < request.Count; ++i) {
    uint32_t value = 0;
    for (uint32_t b = 0; b < request.Form.Bytes; ++b) {
      uint32_t byte = pointer_bytes[size_t{i} * request.Form.Bytes + b];
      uint32_t shift = 8 * (request.Form.Little ? b : request.Form.Bytes - 1 - b);
      value |= byte << shift;
    }
    values[i] = value;
    uint64_t offset = static_cast<uint32_t>(value + request.Base);
    if (offset >= file_size) continue;  // written as the number it holds
    strings.try_emplace(offset, PointedString{offset, 0, i, {}});
  }
  std::vector<DecodedItem> items;
  for (auto& [offset, string] : strings) {
    DumpResult result = ReadString(table, offset, file_size, read, items, string.Length);
    if (result == DumpResult::Problem)
      problem = {MessageId::DumpStringUnended, string.FirstPointer, offset};
    if (result != DumpResult::Done) return result;
    string.Spelled = table.Spell(items);
  }

  // The old text's bytes, joined where they touch or overlap: the Dispose ranges of a
  // translation that makes the strings floating.
  std::vector<std::pair<uint64_t, uint64_t>> old_text;
  for (const auto& [offset, string] : strings) {
    uint64_t end = offset + string.Length;
    if (!old_text.empty() && offset <= old_text.back().second) {
      old_text.back().second = std::max(old_text.back().second, end);
    } else {
      old_text.emplace_back(offset, end);
    }
  }

  std::string& out = script;
  out.clear();
  std::string base_shown =
      request.Base >= 0x80000000u ? Format("-$%X", 0u - request.Base) : Format("$%X", request.Base);
  out += Format("; Written by DumpText from %s: %u pointers (%s) at $%llX, base %s,\n",
                request.SourceName.c_str(), request.Count, request.FormWord.c_str(),
                static_cast<unsigned long long>(request.TableOffset), base_shown.c_str());
  out += "; the strings spelled by the table file " + request.TableName + ".\n";
  out += ";\n";
  out += "; Injected as it stands, this script writes back the very bytes it was read from.\n";
  out += "; To translate, edit the String texts: [name] writes a control code, [$XX] raw bytes.\n";
  out += "; A text longer than the old one no longer fits in its place; make the strings\n";
  out += "; floating over the old text instead:\n";
  out += ";   1. take the number off each string's StartSeg (\"StartSeg $1234 Str_0001\"\n";
  out += ";      becomes \"StartSeg Str_0001\"): the placement then finds it a place;\n";
  out += ";   2. put the Dispose lines below in (without their ';'): they free the old text.\n";
  out += "; The pointer table stays where it is and follows the strings' labels. A string that\n";
  out += "; begins inside another has a segment of its own: keep it fixed, or free its range\n";
  out += "; only with the string it lies in.\n";
  for (const auto& [start, end] : old_text) {
    out += Format("; Dispose $%llX $%llX\n", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end));
  }
  out += "\nTable " + QuotedName(request.TableName) + "\n\n";

  out += "; The pointer table.\n";
  out +=
      Format("StartSeg $%llX Pointers %s\n", static_cast<unsigned long long>(request.TableOffset),
             request.Form.Little ? "Little_Endian" : "Big_Endian");
  std::string base = BaseTerm(request.Base);
  for (uint32_t i = 0; i < request.Count; ++i) {
    uint64_t offset = static_cast<uint32_t>(values[i] + request.Base);
    auto found = strings.find(offset);
    if (found == strings.end()) {
      // Past the end of the file: no string to point to (often a null pointer).
      WritePointer(out, request.Form, Format("$%X", values[i]));
    } else {
      WritePointer(out, request.Form, LabelOf(found->second.FirstPointer) + base);
    }
  }
  out += "EndSeg\n";

  for (const auto& [offset, string] : strings) {
    out += Format("\nStartSeg $%llX %s\n", static_cast<unsigned long long>(offset),
                  LabelOf(string.FirstPointer).c_str());
    out += "String \"" + string.Spelled + "\"\n";
    out += "EndSeg\n";
  }
  return DumpResult::Done;
}

}  // namespace varnoke
