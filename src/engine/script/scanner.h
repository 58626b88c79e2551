// The token scanner shared by the batch and the inject script languages.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/script_buffer.h"

namespace varnoke {

// What ScanToken found after the token it read.
enum class TokenKind : uint8_t {
  LastToken = 1,        // the input is exhausted right after the token (or its trailing blanks)
  EndOfStatement = 2,   // a line end, a ',' or a ';' comment follows
  OperatorFollows = 3,  // one of + - * / & | ^ follows, possibly after blanks
  MoreFollows = 4,      // blanks, then more text of the same statement
  EndOfInput = 255,     // no token: the input ran out first, or inside a quoted string
};

// True for the kinds that end a statement (LastToken, EndOfStatement).
inline bool EndsStatement(TokenKind kind) {
  return kind == TokenKind::LastToken || kind == TokenKind::EndOfStatement;
}

// True for one of the seven operator characters.
bool IsOperatorChar(uint8_t c);

// Reads the next token into token (replacing its contents); see TokenKind. A NUL byte ends
// the token's text (the rest of the token is dropped). On EndOfInput the token is empty.
TokenKind ScanToken(ScriptBuffer& script, std::string& token);
// Passes over the next token as ScanToken reads it, without keeping its text.
TokenKind SkipToken(ScriptBuffer& script);

// Moves the look-ahead to the next CR, LF, ',' or ';' without consuming it; false when the
// input ran out first.
bool SkipStatement(ScriptBuffer& script);

// Passes over blanks; true when another token of the same statement follows (no line end,
// ',' or ';' comes first, and the input is not exhausted).
bool StatementHasMore(ScriptBuffer& script);

// Reads the tokens left in the statement, up to its end.
void SkipStatementTokens(ScriptBuffer& script);

// Reads one item of raw script text for the context lines of a message: blank lines and
// comments are passed over, then the text up to the next line end, ',' or ';' is taken as it
// stands (blanks, quotes and operators kept). Empty when nothing was left.
std::string ScanRawItem(ScriptBuffer& script);

// The warning of a note about a quote (QuoteOverLine, QuoteInWord), in words; its place is
// the note's Position.
Message QuoteNoteText(const ScriptBuffer& script, const ScanNote& note);

}  // namespace varnoke
