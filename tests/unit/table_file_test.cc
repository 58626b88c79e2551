// Table files: their lines, the encoding of a string's text by longest match, and the reading
// of bytes back into a text that encodes to the same bytes.
#include "engine/text/table_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/test_names.h"

namespace varnoke {
namespace {

// Bytes written as hex pairs, blanks between them ignored: "41 FF".
std::vector<uint8_t> Hex(const std::string& text) {
  // Digits pair up across whatever stands between them, so "4 1" also gives 0x41. A lone last
  // digit is dropped silently, so an expected value needs an even number of digits.
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    // The cast matters: isxdigit is undefined for a negative value, which a byte from 0x80 up has
    // where char is signed.
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

// Copies every char as it stands, zero bytes included, which the UTF-16 tables rely on.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// ASCII text as UTF-16, little-endian or big-endian.
std::string Utf16(const std::string& text, bool little) {
  // Each char becomes one two-byte unit with a zero high byte, which is right for ASCII only: 'A'
  // gives 41 00 little-endian and 00 41 big-endian.
  std::string out;
  for (char c : text) {
    // The braces build a string of exactly two chars, so the zero is kept as data and ends
    // nothing.
    out += little ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

// Takes the text of a table file, not a path. EXPECT is used because a failing ASSERT returns
// without a value, which a function returning a table can't do; after a failed parse the test is
// marked as failed but goes on with the table as Parse left it.
TextTable Parsed(const std::string& file) {
  TextTable table;
  TableProblem problem;
  EXPECT_TRUE(table.Parse(Bytes(file), problem)) << "line " << problem.Line << ": " << problem.Text;
  return table;
}

// One row: a whole table file as text, a string to encode and the bytes expected. Where Table has
// no line starting with '/', Written holds the text's own bytes and nothing after them.
struct EncodeCase {
  const char* Name;
  std::string Table;
  std::string Text;
  std::string Written;  // hex; the end token included
};

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

// The output is compared whole, so a missing end token or one byte too many fails the row.
TEST_P(EncodeCases, WritesTheBytes) {
  const EncodeCase& c = GetParam();
  TextTable table = Parsed(c.Table);
  std::vector<uint8_t> out;
  EncodeProblem problem;
  ASSERT_TRUE(table.Encode(c.Text, out, problem)) << problem.Text;
  EXPECT_EQ(out, Hex(c.Written));
}

// The match is greedy from the left: in "ABABB" the entry ABA wins over AB and A, so 81 is written
// and the two letters B left over give 42 42. In "A   " the two-blank entry takes the first two
// blanks and the single one the third. An opening bracket always begins a code, so "A[br]" gives
// 41 F0 although the table has an entry "A[". The byte order mark stands in a literal of its own
// because its last hex escape would otherwise swallow the digits 41.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeCases,
    ::testing::Values(
        EncodeCase{"one byte each, then the end token", "41=A\n42=B\n/FF=<end>\n", "ABBA",
                   "41 42 42 41 FF"},
        EncodeCase{"the longest text wins", "41=A\n42=B\n80=AB\n81=ABA\n", "ABABB", "81 42 42"},
        EncodeCase{"a dual tile among single letters", "74=t\n68=h\n65=e\n0102=th\n", "the",
                   "01 02 65"},
        EncodeCase{"two-byte characters", "8140=\xe3\x81\x82\n8141=\xe3\x81\x84\n/0000\n",
                   "\xe3\x81\x84\xe3\x81\x82", "81 41 81 40 00 00"},
        EncodeCase{"control codes by name", "41=A\n$F0=[br]\n$F105=[wait 5]\n", "A[br][wait 5]A",
                   "41 F0 F1 05 41"},
        EncodeCase{"raw bytes", "41=A\n", "[$0102]A[$ff]", "01 02 41 FF"},
        EncodeCase{"an '=' in the text", "3D==\n3E=>=\n", "=>==", "3D 3E 3D"},
        EncodeCase{"blanks on the right are text", "20= \n80=  \n41=A\n", "A   ", "41 80 20"},
        EncodeCase{"of two entries with one text the first writes it", "61=A\n41=A\n", "A", "61"},
        EncodeCase{"one byte spelled two ways: both write it", "41=A\n41=a\n", "aA", "41 41"},
        EncodeCase{"lowercase hex digits", "4a=J\n$fe=[x]\n/ff\n", "J[x]", "4A FE FF"},
        EncodeCase{"comments and blank lines", "# 41=X\n; 41=Y\n// 41=Z\n\n  \t\n41=A\n", "A",
                   "41"},
        EncodeCase{"CR, LF and CR LF end lines", "41=A\r42=B\r\n43=C\n", "CBA", "43 42 41"},
        EncodeCase{"an end token of two bytes, its name ignored", "41=A\n/FFFE=[end]\n", "A",
                   "41 FF FE"},
        EncodeCase{"an end token without a name", "41=A\n/00\n", "", "00"},
        EncodeCase{"a match stops at a code", "41=A\n415B=A[\n$F0=[br]\n", "A[br]", "41 F0"},
        EncodeCase{"UTF-8 byte order mark dropped",
                   "\xef\xbb\xbf"
                   "41=A\n",
                   "A", "41"},
        EncodeCase{"UTF-16 little-endian with its mark",
                   "\xff\xfe" + Utf16("41=A\r\n$F0=[br]\r\n/00=<end>\r\n", true), "A[br]",
                   "41 F0 00"},
        EncodeCase{"UTF-16 big-endian without a mark", Utf16("42=B\n/FF\n", false), "BB",
                   "42 42 FF"}),
    testing::NameField());

// Offset counts bytes from 0 and, for a code, points at its opening bracket, while At holds what
// stands inside the brackets: "[br][end]" with only br known gives "end" at 4.
struct EncodeFault {
  const char* Name;
  std::string Table;
  std::string Text;
  MessageId What;
  std::string At;  // the character, name or code named
  size_t Offset;   // where in the text
  uint32_t CodePoint = 0;
};

class EncodeFaults : public ::testing::TestWithParam<EncodeFault> {};

TEST_P(EncodeFaults, NameWhatIsWrong) {
  const EncodeFault& c = GetParam();
  TextTable table = Parsed(c.Table);
  std::vector<uint8_t> out;
  EncodeProblem problem;
  ASSERT_FALSE(table.Encode(c.Text, out, problem));
  EXPECT_EQ(problem.What, c.What);
  EXPECT_EQ(problem.Text, c.At);
  EXPECT_EQ(problem.Offset, c.Offset);
  // The code point is compared only where a whole character has no entry; rows for codes leave it
  // at 0.
  if (c.What == MessageId::TableNoEntry) {
    EXPECT_EQ(problem.CodePoint, c.CodePoint);
  }
}

// A character is named whole and its code point decoded: C3 84 gives 3 * 64 + 4 = 0xC4 at offset
// 1, after the one-byte A. A byte that begins no valid UTF-8 gets a message of its own. Names in
// brackets are looked up among control codes only, so "[A]" fails although the table has a text
// entry A.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeFaults,
    ::testing::Values(EncodeFault{"a letter the table lacks", "41=A\n", "AAB",
                                  MessageId::TableNoEntry, "B", 2, 0x42},
                      EncodeFault{"a two-byte character the table lacks", "41=A\n", "A\xc3\x84",
                                  MessageId::TableNoEntry, "\xc3\x84", 1, 0xC4},
                      EncodeFault{"a four-byte character", "41=A\n", "\xf0\x9f\x98\x80",
                                  MessageId::TableNoEntry, "\xf0\x9f\x98\x80", 0, 0x1F600},
                      EncodeFault{"a byte that is no UTF-8", "41=A\n", "A\x80",
                                  MessageId::TableNoEntryByte, "\x80", 1, 0x80},
                      EncodeFault{"a blank right side defines nothing", "00=\n41=A\n", "A ",
                                  MessageId::TableNoEntry, " ", 1, 0x20},
                      EncodeFault{"a control code the table lacks", "$F0=[br]\n", "[br][end]",
                                  MessageId::TableNoControl, "end", 4},
                      EncodeFault{"a text entry is no control code", "41=A\n", "[A]",
                                  MessageId::TableNoControl, "A", 0},
                      EncodeFault{"raw bytes of an odd number of digits", "41=A\n", "[$123]",
                                  MessageId::TableBadCode, "$123", 0},
                      EncodeFault{"raw bytes that are not hex", "41=A\n", "A[$GG]",
                                  MessageId::TableBadCode, "$GG", 1},
                      EncodeFault{"no raw bytes at all", "41=A\n", "[$]", MessageId::TableBadCode,
                                  "$", 0},
                      EncodeFault{"empty brackets", "41=A\n", "[]", MessageId::TableBadCode, "", 0},
                      EncodeFault{"a bracket left open", "41=A\n$F0=[br]\n", "A[br",
                                  MessageId::TableUnclosedCode, "br", 1}),
    testing::NameField());

// Line counts from 1 and includes blank lines; 0 means that the fault belongs to the file as a
// whole. FirstLine is the earlier line a second end token clashes with, and is expected to be 0
// for the other faults.
struct ParseFault {
  const char* Name;
  std::string Table;
  MessageId What;
  uint32_t Line;
  uint32_t FirstLine = 0;
};

class ParseFaults : public ::testing::TestWithParam<ParseFault> {};

TEST_P(ParseFaults, NameTheLine) {
  const ParseFault& c = GetParam();
  TextTable table;
  TableProblem problem;
  ASSERT_FALSE(table.Parse(Bytes(c.Table), problem));
  EXPECT_EQ(problem.What, c.What);
  EXPECT_EQ(problem.Line, c.Line);
  EXPECT_EQ(problem.FirstLine, c.FirstLine);
}

// The UTF-16 row passes its length, 5, because the data holds a zero byte at which a plain C
// string would end. Its literal is split so that the hex escape doesn't take in the digit 4, nor
// the \0 the digit 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFaults,
    ::testing::Values(
        ParseFault{"no equals sign", "41=A\n42B\n", MessageId::TableLineNotEntry, 2},
        ParseFault{"an odd number of digits", "410=A\n", MessageId::TableLineNotEntry, 1},
        ParseFault{"a digit that is not hex", "4G=A\n", MessageId::TableLineNotEntry, 1},
        ParseFault{"no digits", "=A\n", MessageId::TableLineNotEntry, 1},
        ParseFault{"blanks around the digits", " 41=A\n", MessageId::TableLineNotEntry, 1},
        ParseFault{"blank lines are counted", "41=A\n\n  \nword\n", MessageId::TableLineNotEntry,
                   4},
        ParseFault{"a line-break entry of another convention", "*FE\n",
                   MessageId::TableLineNotEntry, 1},
        ParseFault{"a table header of another convention", "@main\n41=A\n",
                   MessageId::TableLineNotEntry, 1},
        ParseFault{"a control code without brackets", "$F0=br\n", MessageId::TableLineControlForm,
                   1},
        ParseFault{"a control code with nothing after it", "$F0=[br]x\n",
                   MessageId::TableLineControlForm, 1},
        ParseFault{"a control code named like raw bytes", "$F0=[$F0]\n",
                   MessageId::TableLineControlForm, 1},
        ParseFault{"a control code without a name", "$F0=[]\n", MessageId::TableLineControlForm, 1},
        ParseFault{"a control code without digits", "$=[br]\n", MessageId::TableLineNotEntry, 1},
        ParseFault{"an end token without digits", "/=<end>\n", MessageId::TableLineNotEntry, 1},
        ParseFault{"a second end token", "/FF\n41=A\n/FE=<end2>\n", MessageId::TableLineSecondEnd,
                   3, 1},
        ParseFault{"UTF-16 of an odd length",
                   std::string("\xff\xfe"
                               "4\0"
                               "1",
                               5),
                   MessageId::TableFileOddUtf16, 0}),
    testing::NameField());

// The bytes of a string are read back into a text that writes them again: entries the
// encoder would read otherwise, and characters a quoted operand can't hold, become raw bytes.
struct SpellCase {
  // Bytes and Spelled are tied both ways: the first must decode to the second, and the second must
  // encode to the first.
  const char* Name;
  std::string Table;
  std::string Bytes;    // hex, the end token included
  std::string Spelled;  // the text of the String statement
};

class SpellCases : public ::testing::TestWithParam<SpellCase> {};

// Runs the full circle of Decode, Spell and Encode. Spell's text does not show the end token, yet
// Encode adds it again, so the last comparison covers it too.
TEST_P(SpellCases, EncodeBackToTheBytes) {
  const SpellCase& c = GetParam();
  TextTable table = Parsed(c.Table);
  std::vector<uint8_t> bytes = Hex(c.Bytes);
  std::vector<DecodedItem> items;
  size_t consumed = 0;
  // The true says that no more bytes follow, so a possible longer entry at the end of the data
  // can't hold up the result.
  ASSERT_EQ(table.Decode(bytes, true, items, consumed), DecodeResult::Ended);
  EXPECT_EQ(consumed, bytes.size());
  std::string spelled = table.Spell(items);
  EXPECT_EQ(spelled, c.Spelled);
  std::vector<uint8_t> again;
  EncodeProblem problem;
  ASSERT_TRUE(table.Encode(spelled, again, problem)) << problem.Text;
  EXPECT_EQ(again, bytes);
}

// In the row 41 42 80 the plain text would be "ABAB", which encodes to 80 80. Writing the first A
// as [$41] keeps the encoder from joining it with B, and "BAB" then gives 42 80. Likewise "A"
// writes 61 where that entry comes first, so byte 41 has to be spelled raw. Raw bytes next to each
// other share one bracket, as in [$0708]. In the last row FF can't be the start of FF01, because
// the data ends there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellCases,
    ::testing::Values(
        SpellCase{"letters and a control code", "41=A\n42=B\n$F0=[br]\n/FF\n", "41 F0 42 FF",
                  "A[br]B"},
        SpellCase{"the longest bytes are read first", "41=A\n42=B\n4142=C\n/FF\n", "41 42 41 FF",
                  "CA"},
        SpellCase{"a byte the table lacks", "41=A\n/FF\n", "41 07 08 41 FF", "A[$0708]A"},
        SpellCase{"letters that the encoder would join", "41=A\n42=B\n80=AB\n/FF\n", "41 42 80 FF",
                  "[$41]BAB"},
        SpellCase{"a text written by another entry first", "61=A\n41=A\n/FF\n", "41 61 FF",
                  "[$41]A"},
        SpellCase{"a control name written by another code first", "$F0=[br]\n$F1=[br]\n/FF\n",
                  "F1 F0 FF", "[$F1][br]"},
        SpellCase{"quotes, backslash and bracket", "22=\"\n27='\n5C=\\\n5B=[\n41=A\n/FF\n",
                  "41 22 27 5C 5B 41 FF", "A[$22275C5B]A"},
        SpellCase{"a quote in a control code's name", "$F0=[a\"b]\n$F1=[c'd]\n/FF\n", "F0 F1 FF",
                  "[$F0F1]"},
        SpellCase{"a tab in a text", "09=\t\n41=A\n/FF\n", "41 09 FF", "A[$09]"},
        SpellCase{"a byte of a blank right side", "00=\n41=A\n/FF\n", "00 41 FF", "[$00]A"},
        SpellCase{"two-byte characters", "8140=\xe3\x81\x82\n/0000\n", "81 40 81 40 00 00",
                  "\xe3\x81\x82\xe3\x81\x82"},
        SpellCase{"the end token first: an empty text", "41=A\n/FF\n", "FF", ""},
        SpellCase{"an entry that starts with the end token's byte", "41=A\nFF01=x\n/FF\n", "41 FF",
                  "A"}),
    testing::NameField());

// Decodes the same bytes as a part of a file and as its end, since only the second lets a short
// match at the end be final.
TEST(TextTableDecode, AsksForMoreUntilTheFileEnds) {
  TextTable table = Parsed("41=A\n4142=C\n/FFFF\n");
  std::vector<DecodedItem> items;
  // A start value that no call should give, so the checks below show that Decode sets it.
  size_t consumed = 99;
  // The last byte could begin a longer entry or the end token: more is needed to tell.
  EXPECT_EQ(table.Decode(Hex("41 41"), false, items, consumed), DecodeResult::NeedMore);
  // With nothing to follow, the last 41 is read as A: both bytes are consumed, but no end token
  // was met.
  EXPECT_EQ(table.Decode(Hex("41 41"), true, items, consumed), DecodeResult::Unended);
  EXPECT_EQ(consumed, 2u);
  // C takes two bytes and the end token two more, so consumed stops at 4 and the 41 behind it is
  // left for the next string.
  EXPECT_EQ(table.Decode(Hex("41 42 FF FF 41"), false, items, consumed), DecodeResult::Ended);
  EXPECT_EQ(consumed, 4u);
  // The list is shared by all the calls, so a single item also shows that Decode starts it afresh.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Entry->Text, "C");
  // Empty input at the end of a file counts as a string without its end, not as an empty string.
  EXPECT_EQ(table.Decode(Hex(""), true, items, consumed), DecodeResult::Unended);
}

// The end token is kept apart from the entries: of the six lines only 2, 4 and 6 give one, and an
// entry may follow the end token's line.
TEST(TextTableParse, KeepsEntriesInOrderWithTheirLines) {
  TextTable table = Parsed("# font\n41=A\n\n$F0=[br]\n/FF=<end>\n8140=x\n");
  ASSERT_EQ(table.Entries().size(), 3u);
  EXPECT_EQ(table.Entries()[0].Line, 2u);
  EXPECT_TRUE(table.Entries()[1].Control);
  // A control code's name is stored without its brackets.
  EXPECT_EQ(table.Entries()[1].Text, "br");
  EXPECT_EQ(table.Entries()[2].Bytes, std::string("\x81\x40"));
  EXPECT_EQ(table.EndToken(), std::string("\xff"));
  // Without an end token line the token is empty, which is how a caller can tell that there is
  // none.
  TextTable none = Parsed("41=A\n");
  EXPECT_TRUE(none.EndToken().empty());
}

}  // namespace
}  // namespace varnoke
