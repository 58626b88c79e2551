#include "engine/scanner.h"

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

void Store(ScriptBuffer& script, std::string& token) {
  token.push_back(static_cast<char>(script.CurrentChar));
  Advance(script);
}

// Reads a quoted string, entered on its opening quote. Either quote character closes it.
// A backslash after a stored character escapes the character behind it. False when the
// input ends inside the string.
bool ReadQuoted(ScriptBuffer& script, std::string& token) {
  Advance(script);
  for (;;) {
    if (IsQuote(script.CurrentChar) && !AtEnd(script)) {
      Advance(script);
      return true;
    }
    if (AtEnd(script)) return false;
    Store(script, token);
    if (script.CurrentChar == '\\' && !AtEnd(script)) {
      Advance(script);
      if (AtEnd(script)) return false;
      Store(script, token);
    }
  }
}

// Ends a token that was read: its text stops at a NUL byte, as every reader of a token
// (command names, numbers, paths, messages) takes it.
TokenKind Finish(std::string& token, TokenKind kind) {
  if (size_t nul = token.find('\0'); nul != std::string::npos) token.resize(nul);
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

TokenKind ScanToken(ScriptBuffer& script, std::string& token) {
  token.clear();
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

  if (IsQuote(script.CurrentChar)) {
    if (!ReadQuoted(script, token)) {
      token.clear();
      return TokenKind::EndOfInput;
    }
  } else {
    Store(script, token);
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
    Store(script, token);
  }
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
  std::string token;
  while (StatementHasMore(script)) {
    if (ScanToken(script, token) == TokenKind::EndOfInput) return;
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

}  // namespace varnoke
