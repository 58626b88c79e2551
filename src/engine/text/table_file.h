// Table files: how a game's text is spelled in bytes. A table file maps hex bytes to text
// ("41=A", "8140=あ"), names control codes ("$F0=[name]") and the end token written after each
// string ("/FF=<end>"). Strings are encoded by longest match of their text; "[name]" in a
// string writes a control code and "[$XXYY]" raw bytes. The format is told in full in the
// manual's section on table files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/messages.h"

namespace varnoke {

// One entry of a table file.
struct TableEntry {
  std::string Bytes;  // the bytes it stands for (never empty)
  std::string Text;   // its text; for a control code its name, without the brackets
  bool Control = false;
  uint32_t Line = 0;  // its line in the file, from 1
};

// Why a table file can't be read: the first line that is wrong.
struct TableProblem {
  MessageId What = MessageId::Plain;  // TableLineNotEntry, TableLineControlForm, ...
  uint32_t Line = 0;
  std::string Text;        // the line as it stands
  uint32_t FirstLine = 0;  // TableLineSecondEnd: the line of the first end token
};

// Why a text can't be encoded; Offset is where in the text the fault begins.
struct EncodeProblem {
  MessageId What = MessageId::Plain;  // TableNoEntry, TableNoControl, TableBadCode, ...
  std::string Text;                   // the character, the name or the code at fault
  uint32_t CodePoint = 0;             // TableNoEntry: the character's code point
  size_t Offset = 0;
};

// One piece of a string as DumpText reads it from bytes.
struct DecodedItem {
  enum Kind : uint8_t { Text, Control, Raw } What = Raw;
  std::string Bytes;
  const TableEntry* Entry = nullptr;  // Text and Control: the entry it was read by
};

// The result of reading a string's bytes.
enum class DecodeResult : uint8_t {
  Ended,     // the end token was found: Consumed counts it
  NeedMore,  // the bytes ran out before it (more may follow)
  Unended,   // the bytes ran out before it at the end of the file
};

class TextTable {
 public:
  // Reads a table file's bytes (UTF-8, or UTF-16 with or without a byte order mark, as inject
  // scripts are read). False, with the first problem, when a line is wrong.
  bool Parse(std::vector<uint8_t> bytes, TableProblem& problem);

  const std::vector<TableEntry>& Entries() const { return entries_; }
  // The end token's bytes; empty when the table has none.
  const std::string& EndToken() const { return end_; }

  // Appends the bytes of a string's text, then the end token. False, with the fault, on a
  // character the table has no entry for or a bad code; out then holds what was made so far.
  bool Encode(std::string_view text, std::vector<uint8_t>& out, EncodeProblem& problem) const;

  // Reads the pieces of a string from bytes up to and with its end token (consumed counts the
  // bytes read). at_file_end: nothing follows bytes, else NeedMore asks for more of them.
  DecodeResult Decode(std::span<const uint8_t> bytes, bool at_file_end,
                      std::vector<DecodedItem>& items, size_t& consumed) const;

  // The text of a String statement (inside its quotes) that Encode turns into exactly the
  // items' bytes: entries the encoder would read otherwise, and characters that a quoted
  // operand can't hold, are written as raw bytes.
  std::string Spell(const std::vector<DecodedItem>& items) const;

 private:
  // The entry the encoder takes at text (the longest text that has one, the first of equal
  // texts), or null; its text's length in length.
  const TableEntry* LongestText(std::string_view text, size_t& length) const;

  std::vector<TableEntry> entries_;
  std::string end_;
  uint32_t end_line_ = 0;
  std::unordered_map<std::string, size_t> by_text_;   // first ordinary entry of each text
  std::unordered_map<std::string, size_t> by_name_;   // first control code of each name
  std::unordered_map<std::string, size_t> by_bytes_;  // first entry of each byte sequence
  size_t longest_text_ = 0;
  size_t longest_bytes_ = 0;
};

// The table files one injector run has read, by the name the script gave each: every file is
// read once a run, whatever the passes over the script.
class TableFileSet {
 public:
  // The table read under that name, or null.
  const TextTable* Find(std::string_view name) const;
  // Keeps a table read under name; the pointer stays valid as long as the set.
  const TextTable* Add(std::string name, TextTable table);

 private:
  std::vector<std::pair<std::string, std::shared_ptr<const TextTable>>>
      tables_;  // shared by copies of the tables
};

}  // namespace varnoke
