/*
 * Pins down how script text is cut into tokens and which kind each token carries, the kind telling
 * the caller what comes after it. Script() turns a string into a buffer ready to read, and the
 * tests then drive the scanner through the buffer's current character and position, the state that
 * passes from one call to the next. A table of texts is scanned to the end and compared token by
 * token. The remaining tests look at that state directly: where the look-ahead rests after a token
 * or a skipped statement, and how reading behaves at and past the last byte.
 */
#include "engine/script/scanner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace varnoke {
namespace {

ScriptBuffer Script(const std::string& text) {
  ScriptBuffer buffer;
  buffer.Data.assign(text.begin(), text.end());
  // The bytes must be in place first, because this loads the first of them: right after
  // Script("ab") the current character is already 'a'.
  StartReading(buffer);
  return buffer;
}

struct Scanned {
  std::string Token;
  TokenKind Kind;
};

// Scans the whole text, token after token, until the end of the input.
std::vector<Scanned> ScanAll(const std::string& text) {
  ScriptBuffer buffer = Script(text);
  std::vector<Scanned> tokens;
  // The bound turns a scanner that never reports the end of the input into a failed token count
  // instead of a hang, so a case must stay below 1000 tokens.
  for (int guard = 0; guard < 1000; ++guard) {
    // Seeded with text so that a call which leaves its output untouched shows up, at the end of
    // the input as well as for an empty token.
    std::string token = "stale";
    TokenKind kind = ScanToken(buffer, token);
    if (kind == TokenKind::EndOfInput) {
      EXPECT_EQ(token, "") << "no stale text after the end of the input";
      break;
    }
    tokens.push_back({token, kind});
  }
  return tokens;
}

// The input ran out after the token with no terminator; blanks in between do not change that, so b
// in "a b  \t" has this kind.
constexpr TokenKind kLast = TokenKind::LastToken;
// A line end, a comma or a comment closed the statement: "a ;c" gives a this kind and not kLast,
// although no token follows.
constexpr TokenKind kEnd = TokenKind::EndOfStatement;
// The next character past any blanks is an operator, which starts the next token: in "a + b" the a
// has this kind, while the + has kMore because b follows it.
constexpr TokenKind kOp = TokenKind::OperatorFollows;
constexpr TokenKind kMore = TokenKind::MoreFollows;

struct Case {
  const char* Name;
  std::string Text;
  std::vector<Scanned> Expected;
};

class ScanTokenTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScanTokenTest, YieldsTokensAndKinds) {
  const Case& c = GetParam();
  std::vector<Scanned> got = ScanAll(c.Text);
  // An assertion rather than an expectation, since the loop indexes both lists by the same i.
  ASSERT_EQ(got.size(), c.Expected.size()) << c.Name;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Token, c.Expected[i].Token) << c.Name << " token " << i;
    // The cast makes a failure print the kinds as numbers, as a scoped enum has no stream output
    // of its own.
    EXPECT_EQ(static_cast<int>(got[i].Kind), static_cast<int>(c.Expected[i].Kind))
        << c.Name << " kind of token " << i << " (" << got[i].Token << ")";
  }
}

// Shows a case by its description in test listings and failure messages.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

// Names the cases by their position, so test names stay short and stable.
std::string CaseName(const ::testing::TestParamInfo<Case>& param_info) {
  // Counted from 0, so a case inserted in the middle renames all the later ones; add new cases at
  // the end to keep names stable.
  return "case" + std::to_string(param_info.index);
}

// The C++ literals double each backslash. In the script 'a\\\b' the first backslash escapes the
// second, the third comes right after an escaped one and so stays as it is, and the token is a\\b.
// Texts with a NUL byte pass their length, because a string built from a plain literal would stop
// at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lexing, ScanTokenTest,
    ::testing::Values(
        Case{"quoted text keeps ; and ,", "Print 'a;b,c'\r\n", {{"Print", kMore}, {"a;b,c", kEnd}}},
        Case{"glued after the closing quote", "'abc'def\n", {{"abcdef", kEnd}}},
        Case{"a quote inside a token is ordinary", "abc'def\n", {{"abc'def", kEnd}}},
        Case{"two apostrophes give an empty token", "'' x\n", {{"", kMore}, {"x", kEnd}}},
        Case{"either quote closes", "\"it's\"\n", {{"its\"", kEnd}}},
        Case{"escaped backslashes", "'C:\\\\dir\\\\f.bin'\n", {{"C:\\dir\\f.bin", kEnd}}},
        Case{"a backslash escapes the next letter", "'C:\\dir\\f.bin'\n", {{"C:dirf.bin", kEnd}}},
        Case{"backslash right after the quote is ordinary", "'\\x'\n", {{"\\x", kEnd}}},
        Case{"backslash after an escaped one is ordinary", "'a\\\\\\b'\n", {{"a\\\\b", kEnd}}},
        Case{"an escaped quote does not close", "'a\\'b' c\n", {{"a'b", kMore}, {"c", kEnd}}},
        Case{"backslash-n is the letter n", "'a\\nb'\n", {{"anb", kEnd}}},
        Case{"operator follows directly", "a+b\n", {{"a", kOp}, {"+b", kEnd}}},
        Case{"operator after blanks", "a + b\n", {{"a", kOp}, {"+", kMore}, {"b", kEnd}}},
        Case{"every operator character",
             "a-b*c/d&e|f^g\n",
             {{"a", kOp},
              {"-b", kOp},
              {"*c", kOp},
              {"/d", kOp},
              {"&e", kOp},
              {"|f", kOp},
              {"^g", kEnd}}},
        Case{"parentheses inside a token are dropped", "x(1)\n", {{"x1", kEnd}}},
        Case{"an opening parenthesis starts a token", "(x)\n", {{"(x", kEnd}}},
        Case{"blanks then more text", "one two\n", {{"one", kMore}, {"two", kEnd}}},
        Case{"tabs are blanks", "one\t\ttwo\n", {{"one", kMore}, {"two", kEnd}}},
        Case{"comment after blanks ends the statement",
             "abc   ; note\nnext\n",
             {{"abc", kEnd}, {"next", kEnd}}},
        Case{"comment glued to the token", "abc;note\nnext\n", {{"abc", kEnd}, {"next", kEnd}}},
        Case{"comments and blank lines are skipped",
             "; one\n\n   ; two\r\n\tword\n",
             {{"word", kEnd}}},
        Case{"a comma ends the statement and starts the next token",
             "abc,def\n",
             {{"abc", kEnd}, {",def", kEnd}}},
        Case{"first token on line one", "SrcPath data\n", {{"SrcPath", kMore}, {"data", kEnd}}},
        Case{"CR LF line ends", "a b\r\nc\r\n", {{"a", kMore}, {"b", kEnd}, {"c", kEnd}}},
        Case{"lone CR line ends", "a b\rc\r", {{"a", kMore}, {"b", kEnd}, {"c", kEnd}}},
        Case{"LF line ends", "a b\nc\n", {{"a", kMore}, {"b", kEnd}, {"c", kEnd}}},
        Case{"no final line end", "a b\nc", {{"a", kMore}, {"b", kEnd}, {"c", kLast}}},
        Case{"single byte script", "x", {{"x", kLast}}},
        Case{"final blanks", "a b  \t", {{"a", kMore}, {"b", kLast}}},
        Case{"final quoted token", "Print 'hi there'", {{"Print", kMore}, {"hi there", kLast}}},
        Case{"final comment", "a ;c", {{"a", kEnd}}},
        Case{"only comments and blanks", "; a\n  \n; b", {}}, Case{"empty script", "", {}},
        Case{"unterminated quote is the end of input", "a 'open\n", {{"a", kMore}}},
        // A token is text: a NUL byte in the script ends what the token says, and the rest
        // of the token up to its end is dropped.
        Case{"a NUL byte ends the token's text",
             std::string("ab\0cd ef\n", 9),
             {{"ab", kMore}, {"ef", kEnd}}},
        Case{"a NUL byte inside quotes ends the text too",
             std::string("'a\0b c' d\n", 10),
             {{"a", kMore}, {"d", kEnd}}},
        Case{"a NUL byte first gives an empty token",
             std::string("\0x y", 5),
             {{"", kMore}, {"y", kLast}}},
        Case{"long tokens are kept whole",
             std::string(300, 'x') + " y\n",
             {{std::string(300, 'x'), kMore}, {"y", kEnd}}}),
    CaseName);

// Blanks after a token are consumed, so "one two" rests on the t, and a comment is passed over up
// to its line end. A comma stays unread, which is why it begins the next token in the table above.
TEST(ScanToken, LeavesLookAheadOnTheCharacterThatEndedTheToken) {
  struct {
    std::string Text;
    char LookAhead;
  } cases[] = {{"a+b", '+'},          {"a + b", '+'},   {"one two", 't'},
               {"abc  ; c\nx", '\n'}, {"abc,def", ','}, {"abc\r\nx", '\r'}};
  for (auto& c : cases) {
    ScriptBuffer buffer = Script(c.Text);
    std::string token;
    ScanToken(buffer, token);
    EXPECT_EQ(buffer.CurrentChar, c.LookAhead) << c.Text;
    EXPECT_FALSE(AtEnd(buffer)) << c.Text;
  }
}

// Unlike ScanToken, which runs through a comment to the line end, this stops on the semicolon
// itself. The '\r' of the two unsuccessful cases is not in their text but is what the current
// character holds past the last byte, so only the result tells it from a real line end.
TEST(SkipStatement, StopsAtTheTerminatorWithoutConsumingIt) {
  struct {
    std::string Text;
    bool Found;
    char LookAhead;
  } cases[] = {{"a b c\nx", true, '\n'},
               {"a, b", true, ','},
               {"a ; c", true, ';'},
               {"a b c", false, '\r'},
               {"", false, '\r'}};
  for (auto& c : cases) {
    ScriptBuffer buffer = Script(c.Text);
    EXPECT_EQ(SkipStatement(buffer), c.Found) << c.Text;
    EXPECT_EQ(buffer.CurrentChar, c.LookAhead) << c.Text;
  }
}

TEST(ScriptBuffer, ReadsTheEndMarkerForeverOnceExhausted) {
  ScriptBuffer buffer = Script("ab");
  EXPECT_EQ(buffer.CurrentChar, 'a');
  EXPECT_EQ(NextChar(buffer), 'b');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextChar(buffer), kEndMarker);
  // Position stays at the size of the data however often the end is read, so it does not run on
  // past the bytes.
  EXPECT_EQ(buffer.Position, 2u);
}

TEST(ScriptBuffer, TheFinalByteIsExaminedBeforeTheEnd) {
  ScriptBuffer buffer = Script("ab");
  EXPECT_FALSE(AtEnd(buffer));
  Advance(buffer);
  EXPECT_EQ(buffer.CurrentChar, 'b');
  // A loop that tests AtEnd before it uses the current character therefore still handles the last
  // byte; otherwise the script "x" would yield no token.
  EXPECT_FALSE(AtEnd(buffer)) << "the last byte is a real byte, not the end";
  Advance(buffer);
  EXPECT_TRUE(AtEnd(buffer));
  EXPECT_EQ(buffer.CurrentChar, kEndMarker);
}

}  // namespace
}  // namespace varnoke
