#include "engine/text/table_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/diagnostic.h"
#include "engine/script/script_text.h"

namespace varnoke {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes that an even number of hex digits (at least two) spell, in the order written.
bool ParseHexBytes(std::string_view digits, std::string& bytes) {
  if (digits.empty() || digits.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    int high = HexDigit(digits[i]);
    int low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// The lines of a text: a CR, an LF or a CR LF ends each one.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Lines that hold no entry: a '#', ';' or "//" first (no hex digit starts with either).
bool IsComment(std::string_view line) {
  return line.starts_with('#') || line.starts_with(';') || line.starts_with("//");
}

// A control code's name: "[name]", with no bracket inside and not starting with '$', which
// would read as raw bytes.
bool ParseControlName(std::string_view text, std::string& name) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
  std::string_view inner = text.substr(1, text.size() - 2);
  if (inner.find_first_of("[]") != std::string_view::npos || inner.front() == '$') return false;
  name = std::string(inner);
  return true;
}

// Characters a quoted String operand can't hold as they are (the quotes close it, a backslash
// escapes, a line end or a NUL byte ends it), and the bracket that opens a code.
bool SpellableText(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\'' || c == '\\' || c == '[' || byte < 0x20 || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

// The UTF-8 character at the start of text: its length, and its code point (false when the
// bytes are no UTF-8 character).
bool FirstCharacter(std::string_view text, size_t& length, uint32_t& code) {
  auto lead = static_cast<uint8_t>(text[0]);
  length = 1;
  code = lead;
  if (lead < 0x80) return true;
  size_t more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (more == 0 || lead >= 0xF8) return false;
  if (text.size() <= more) return false;
  code = lead & (0x3F >> more);
  for (size_t i = 1; i <= more; ++i) {
    auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  length = more + 1;
  return true;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

bool TextTable::Parse(std::vector<uint8_t> bytes, TableProblem& problem) {
  *this = TextTable{};
  std::optional<Message> why;
  if (Failed(DecodeScript(bytes, why))) {
    problem = {MessageId::TableFileOddUtf16, 0, {}, 0};
    return false;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string_view> lines = SplitLines(text);
  for (size_t index = 0; index < lines.size(); ++index) {
    std::string_view line = lines[index];
    auto number = static_cast<uint32_t>(index + 1);
    if (IsBlankLine(line) || IsComment(line)) continue;
    auto fail = [&](MessageId what) {
      problem = {what, number, std::string(line), 0};
      return false;
    };
    size_t equals = line.find('=');
    std::string_view left = line.substr(0, equals);
    std::string_view right =
        equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    TableEntry entry;
    entry.Line = number;
    if (left.starts_with('/')) {
      // The end token; what its right side says is only its name for people.
      if (!ParseHexBytes(left.substr(1), entry.Bytes)) return fail(MessageId::TableLineNotEntry);
      if (!end_.empty()) {
        problem = {MessageId::TableLineSecondEnd, number, std::string(line), end_line_};
        return false;
      }
      end_ = entry.Bytes;
      end_line_ = number;
      continue;
    }
    if (equals == std::string_view::npos) return fail(MessageId::TableLineNotEntry);
    if (left.starts_with('$')) {
      if (!ParseHexBytes(left.substr(1), entry.Bytes)) return fail(MessageId::TableLineNotEntry);
      if (!ParseControlName(right, entry.Text)) return fail(MessageId::TableLineControlForm);
      entry.Control = true;
    } else {
      if (!ParseHexBytes(left, entry.Bytes)) return fail(MessageId::TableLineNotEntry);
      // A blank right side: bytes known to the table that spell nothing.
      if (right.empty()) continue;
      entry.Text = std::string(right);
    }
    entries_.push_back(std::move(entry));
  }
  // The first entry of a text, a name or bytes is the one that counts.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TableEntry& entry = entries_[i];
    (entry.Control ? by_name_ : by_text_).emplace(entry.Text, i);
    by_bytes_.emplace(entry.Bytes, i);
    if (!entry.Control) longest_text_ = std::max(longest_text_, entry.Text.size());
    longest_bytes_ = std::max(longest_bytes_, entry.Bytes.size());
  }
  return true;
}

const TableEntry* TextTable::LongestText(std::string_view text, size_t& length) const {
  for (length = std::min(longest_text_, text.size()); length > 0; --length) {
    auto found = by_text_.find(std::string(text.substr(0, length)));
    if (found != by_text_.end()) return &entries_[found->second];
  }
  return nullptr;
}

bool TextTable::Encode(std::string_view text, std::vector<uint8_t>& out,
                       EncodeProblem& problem) const {
  auto append = [&out](std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '[') {
      size_t close = text.find(']', pos + 1);
      if (close == std::string_view::npos) {
        problem = {MessageId::TableUnclosedCode, std::string(text.substr(pos + 1)), 0, pos};
        return false;
      }
      std::string_view inner = text.substr(pos + 1, close - pos - 1);
      if (inner.starts_with('$')) {
        std::string bytes;
        if (!ParseHexBytes(inner.substr(1), bytes)) {
          problem = {MessageId::TableBadCode, std::string(inner), 0, pos};
          return false;
        }
        append(bytes);
      } else {
        auto found = by_name_.find(std::string(inner));
        if (found == by_name_.end()) {
          MessageId what = inner.empty() ? MessageId::TableBadCode : MessageId::TableNoControl;
          problem = {what, std::string(inner), 0, pos};
          return false;
        }
        append(entries_[found->second].Bytes);
      }
      pos = close + 1;
      continue;
    }
    // A match never takes in a '[': it opens a code.
    size_t run_end = text.find('[', pos);
    std::string_view run =
        text.substr(pos, run_end == std::string_view::npos ? run_end : run_end - pos);
    size_t length;
    const TableEntry* entry = LongestText(run, length);
    if (entry == nullptr) {
      size_t char_length;
      uint32_t code;
      bool character = FirstCharacter(run, char_length, code);
      problem = {character ? MessageId::TableNoEntry : MessageId::TableNoEntryByte,
                 std::string(run.substr(0, char_length)), code, pos};
      return false;
    }
    append(entry->Bytes);
    pos += length;
  }
  append(end_);
  return true;
}

DecodeResult TextTable::Decode(std::span<const uint8_t> bytes, bool at_file_end,
                               std::vector<DecodedItem>& items, size_t& consumed) const {
  items.clear();
  std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t need = std::max({longest_bytes_, end_.size(), size_t{1}});
  size_t pos = 0;
  for (;;) {
    size_t left = data.size() - pos;
    if (!at_file_end && left < need) {
      consumed = pos;
      return DecodeResult::NeedMore;
    }
    if (!end_.empty() && data.substr(pos).starts_with(end_)) {
      consumed = pos + end_.size();
      return DecodeResult::Ended;
    }
    if (left == 0) {
      consumed = pos;
      return DecodeResult::Unended;
    }
    const TableEntry* entry = nullptr;
    size_t length = std::min(longest_bytes_, left);
    for (; length > 0; --length) {
      auto found = by_bytes_.find(std::string(data.substr(pos, length)));
      if (found != by_bytes_.end()) {
        entry = &entries_[found->second];
        break;
      }
    }
    if (entry != nullptr) {
      items.push_back(
          {entry->Control ? DecodedItem::Control : DecodedItem::Text, entry->Bytes, entry});
      pos += length;
      continue;
    }
    if (items.empty() || items.back().What != DecodedItem::Raw) items.push_back({});
    items.back().Bytes.push_back(data[pos]);
    ++pos;
  }
}

std::string TextTable::Spell(const std::vector<DecodedItem>& items) const {
  // Which items are written as raw bytes: those the encoder would not read back as they were.
  std::vector<bool> raw(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    const DecodedItem& item = items[i];
    if (item.What == DecodedItem::Raw) {
      raw[i] = true;
    } else if (item.What == DecodedItem::Control) {
      auto found = by_name_.find(item.Entry->Text);
      raw[i] = found == by_name_.end() || entries_[found->second].Bytes != item.Bytes ||
               !SpellableText(item.Entry->Text);
    } else {
      raw[i] = !SpellableText(item.Entry->Text);
    }
  }
  // A text item stands if the encoder, at its place, takes exactly its entry's text and
  // bytes; the text it looks at runs to the next code. Making an item raw ends the run there,
  // which never changes what the encoder takes at the items before it.
  for (size_t i = 0; i < items.size(); ++i) {
    if (raw[i] || items[i].What != DecodedItem::Text) continue;
    // No match is longer than the longest text: the run needs no more.
    std::string run;
    for (size_t j = i; j < items.size() && !raw[j] && items[j].What == DecodedItem::Text &&
                       run.size() < longest_text_;
         ++j) {
      run += items[j].Entry->Text;
    }
    size_t length;
    const TableEntry* taken = LongestText(run, length);
    if (taken == nullptr || length != items[i].Entry->Text.size() ||
        taken->Bytes != items[i].Bytes) {
      raw[i] = true;
    }
  }
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!raw[i]) {
      if (items[i].What == DecodedItem::Control) {
        out += '[' + items[i].Entry->Text + ']';
      } else {
        out += items[i].Entry->Text;
      }
      continue;
    }
    out += "[$";
    for (; i < items.size() && raw[i]; ++i) {
      for (char c : items[i].Bytes) {
        auto byte = static_cast<uint8_t>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 15];
      }
    }
    --i;
    out += ']';
  }
  return out;
}

const TextTable* TableFileSet::Find(std::string_view name) const {
  for (const auto& [known, table] : tables_) {
    if (known == name) return table.get();
  }
  return nullptr;
}

const TextTable* TableFileSet::Add(std::string name, TextTable table) {
  tables_.emplace_back(std::move(name), std::make_shared<const TextTable>(std::move(table)));
  return tables_.back().second.get();
}

}  // namespace varnoke
