#include "engine/script/scanner.h"

#include <string_view>

namespace varnoke {
namespace {

bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t';
}
bool IsLineEnd(uint8_t c) {
  return c == '\r' || c == '\n';
}
bool IsQuote(uint8_t c) {
  return c == '"' || c == '\'';
}

// What a byte is to the scanner: true for the bytes that go on a token's text unexamined (not a
// blank, line end, ',', ';', operator, parenthesis or NUL).
struct PlainBytes {
  bool Plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 1; c < 256; ++c) Plain[c] = true;
    for (char c : std::string_view(" \t\r\n,;+-*/&|^()")) Plain[static_cast<uint8_t>(c)] = false;
  }
};
constexpr PlainBytes kPlain;

// The text of the token being read (none: the token is passed over), and whether a NUL byte
// went into it.
struct TokenText {
  std::string* text;
  bool nul = false;
};

void Store(ScriptBuffer& script, TokenText& token) {
  if (token.text != nullptr) {
    token.nul = token.nul || script.CurrentChar == 0;
    token.text->push_back(static_cast<char>(script.CurrentChar));
  }
  Advance(script);
}

// Stores the look-ahead byte and every plain byte after it at once, leaving the look-ahead on
// the first byte that is not plain (or at the end).
void StoreRun(ScriptBuffer& script, TokenText& token) {
  const std::vector<uint8_t>& data = script.Data;
  size_t from = script.Position - 1;  // the look-ahead byte's place in the data
  size_t to = script.Position;
  while (to < data.size() && kPlain.Plain[data[to]]) ++to;
  if (token.text != nullptr) {
    token.text->append(reinterpret_cast<const char*>(data.data()) + from, to - from);
  }
  script.Position = to;
  Advance(script);
}

// Reads a quoted string, entered on its opening quote. Either quote character closes it.
// A backslash after a stored character escapes the character behind it. False when the
// input ends inside the string. A text that runs over a line end is noted at its opening
// quote (most often a quote left open, which swallows the statements after it).
bool ReadQuoted(ScriptBuffer& script, TokenText& token) {
  uint8_t opening = script.CurrentChar;
  size_t opened_at = script.Position - 1;
  bool over_line = false;
  Advance(script);
  for (;;) {
    if (IsQuote(script.CurrentChar) && !AtEnd(script)) {
      size_t closed_at = script.Position - 1;
      if (script.CurrentChar != opening) {
        script.Notes.push_back({ScanNote::OtherQuote, closed_at});
      }
      if (over_line) script.Notes.push_back({ScanNote::QuoteOverLine, opened_at, closed_at});
      Advance(script);
      // More of the word right after the closing quote: the quote was meant as part of the text.
      if (!AtEnd(script) && kPlain.Plain[script.CurrentChar]) {
        script.Notes.push_back({ScanNote::QuoteInWord, closed_at});
      }
      return true;
    }
    if (AtEnd(script)) break;
    over_line = over_line || IsLineEnd(script.CurrentChar);
    Store(script, token);
    if (script.CurrentChar == '\\' && !AtEnd(script)) {
      script.Notes.push_back({ScanNote::Escape, script.Position - 1});
      Advance(script);
      if (AtEnd(script)) break;
      over_line = over_line || IsLineEnd(script.CurrentChar);
      Store(script, token);
    }
  }
  script.Notes.push_back({ScanNote::QuoteOverLine, opened_at, ScanNote::kRunsToEnd});
  return false;
}

// Ends a token that was read: its text stops at a NUL byte, as every reader of a token
// (command names, numbers, paths, messages) takes it.
TokenKind Finish(TokenText& token, TokenKind kind) {
  if (token.nul) token.text->resize(token.text->find('\0'));
  return kind;
}

}  // namespace

bool IsOperatorChar(uint8_t c) {
  switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '&':
    case '|':
    case '^':
      return true;
    default:
      return false;
  }
}

namespace {

// Reads the next token into token.text, or passes over it when there is none.
TokenKind Scan(ScriptBuffer& script, TokenText& token) {
  // Skip blanks, line ends and comments. A ',' or a parenthesis begins a token.
  for (;;) {
    if (AtEnd(script)) return TokenKind::EndOfInput;
    uint8_t c = script.CurrentChar;
    if (IsBlank(c) || IsLineEnd(c)) {
      Advance(script);
      continue;
    }
    if (c == ';') {
      while (!IsLineEnd(script.CurrentChar)) {
        Advance(script);
        if (AtEnd(script)) return TokenKind::EndOfInput;
      }
      Advance(script);
      continue;
    }
    break;
  }

  script.TokenStart = script.Position - 1;  // the look-ahead byte's place in the data
  if (IsQuote(script.CurrentChar)) {
    if (!ReadQuoted(script, token)) {
      if (token.text != nullptr) token.text->clear();
      return TokenKind::EndOfInput;
    }
  } else if (kPlain.Plain[script.CurrentChar]) {
    StoreRun(script, token);
  } else {
    Store(script, token);  // a ',', a parenthesis, an operator or a NUL begins a token too
  }

  bool more_follows = false;
  for (;;) {
    if (AtEnd(script)) return Finish(token, TokenKind::LastToken);
    uint8_t c = script.CurrentChar;
    if (IsLineEnd(c) || c == ',') return Finish(token, TokenKind::EndOfStatement);
    if (IsOperatorChar(c)) return Finish(token, TokenKind::OperatorFollows);
    if (c == '(' || c == ')') {
      Advance(script);  // parentheses are dropped
      continue;
    }
    if (IsBlank(c)) {
      while (IsBlank(script.CurrentChar)) {
        Advance(script);
        if (AtEnd(script)) return Finish(token, TokenKind::LastToken);
      }
      more_follows = true;
      continue;  // a line end, ',', operator or comment after the blanks still decides
    }
    if (c == ';') {
      while (!IsLineEnd(script.CurrentChar)) {
        Advance(script);
        if (AtEnd(script)) break;
      }
      return Finish(token, TokenKind::EndOfStatement);
    }
    if (more_follows) return Finish(token, TokenKind::MoreFollows);
    if (kPlain.Plain[c] && !script.LookAheadIsEnd) {
      StoreRun(script, token);
    } else {
      Store(script, token);
    }
  }
}

}  // namespace

TokenKind ScanToken(ScriptBuffer& script, std::string& token) {
  token.clear();
  TokenText text{&token};
  return Scan(script, text);
}

TokenKind SkipToken(ScriptBuffer& script) {
  TokenText none{nullptr};
  return Scan(script, none);
}

bool SkipStatement(ScriptBuffer& script) {
  for (;;) {
    uint8_t c = script.CurrentChar;
    if (AtEnd(script)) return false;
    if (IsLineEnd(c) || c == ',' || c == ';') return true;
    Advance(script);
  }
}

bool StatementHasMore(ScriptBuffer& script) {
  while (!AtEnd(script) && IsBlank(script.CurrentChar)) Advance(script);
  if (AtEnd(script)) return false;
  uint8_t c = script.CurrentChar;
  return !IsLineEnd(c) && c != ',' && c != ';';
}

void SkipStatementTokens(ScriptBuffer& script) {
  while (StatementHasMore(script)) {
    if (SkipToken(script) == TokenKind::EndOfInput) return;
  }
}

namespace {

// Moves the look-ahead onto the line end that closes a comment (or to the end of the input).
void SkipComment(ScriptBuffer& script) {
  while (!AtEnd(script) && !IsLineEnd(script.CurrentChar)) Advance(script);
}

}  // namespace

std::string ScanRawItem(ScriptBuffer& script) {
  std::string text;
  for (;;) {
    if (AtEnd(script)) return text;
    uint8_t c = script.CurrentChar;
    if (IsBlank(c) || IsLineEnd(c)) {
      Advance(script);
    } else if (c == ';') {
      SkipComment(script);
      if (AtEnd(script)) return text;
      Advance(script);
    } else {
      break;
    }
  }
  text.push_back(static_cast<char>(script.CurrentChar));
  Advance(script);
  for (;;) {
    if (AtEnd(script)) return text;
    uint8_t c = script.CurrentChar;
    if (IsLineEnd(c) || c == ',') return text;
    if (c == ';') {
      SkipComment(script);
      return text;
    }
    text.push_back(static_cast<char>(c));
    Advance(script);
  }
}

Message QuoteNoteText(const ScriptBuffer& script, const ScanNote& note) {
  if (note.What == ScanNote::QuoteInWord) {
    return Msg(MessageId::WarnQuoteInWord, static_cast<char>(script.Data[note.Position]));
  }
  if (note.End == ScanNote::kRunsToEnd) return Msg(MessageId::WarnQuoteToEnd);
  SourceLocation opened = Locate(script, note.Position);
  SourceLocation closed = Locate(script, note.End);
  // An inject script is made of several files: the text may close in the next one.
  if (closed.File != opened.File) {
    return Msg(MessageId::WarnQuoteOverLineIn, closed.Line, closed.File);
  }
  return Msg(MessageId::WarnQuoteOverLine, closed.Line);
}

}  // namespace varnoke
