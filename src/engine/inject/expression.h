// Number literals and left-to-right expressions over labels, defines and numbers.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/script/script_buffer.h"

namespace varnoke {

class Engine;
struct InjectorTables;

// The value of hexadecimal digits; other characters are skipped; keeps the low 32 bits.
uint32_t ParseHex(std::string_view text);
// The value of decimal text: leading white space, an optional sign, digits up to the first
// non-digit; wraps modulo 2^32.
uint32_t ParseDecimal(std::string_view text);
// True for a number written like "0x100": it reads as 0 (the text begins with '0').
bool HasHexPrefix(std::string_view token);
// True when the token is a number literal ('$' and hex digits, decimal text whose value is not
// 0, or text that begins with '0'); value then holds it.
bool ParseNumber(std::string_view token, uint32_t& value);

// The result of an expression.
struct Evaluation {
  uint32_t Value = 0;
  // False when the script ended where an operand should have been (nothing stale was used).
  bool Complete = true;
  // True when an undefined name ended the evaluation in front of an operator, which was left
  // unread with the rest of the expression.
  bool OperatorLeft = false;
};

// Reads operands joined by & * + - / ^ | and evaluates them strictly from left to right.
// An undefined name writes its message and gives 0 at once; the rest is left unread.
Evaluation EvaluateExpression(Engine& engine, const InjectorTables& tables, ScriptBuffer& script);

// Reads an expression's tokens the way EvaluateExpression does, without evaluating them.
// False when the script ends where an operand is due.
bool SkipExpression(ScriptBuffer& script);

}  // namespace varnoke
