/*
 * Reads number literals as 32-bit values and walks expressions token by token, either computing
 * them or passing over them. EvaluateExpression and SkipExpression have to step over operands and
 * operators alike, because the passes rely on them to agree where a statement ends. Both move the
 * script's own read position: when a token is reported as OperatorFollows, the operator is still
 * the look-ahead character, and Advance steps past it before the next operand. Arithmetic is
 * unsigned, so results wrap modulo 2^32.
 */
#include "engine/inject/expression.h"

#include <string>

#include "engine/diagnostic.h"
#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "engine/script/scanner.h"

namespace varnoke {

uint32_t ParseHex(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      continue;
    }
    value = value * 16u + digit;
  }
  return value;
}

uint32_t ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  // Negation wraps too: "-1" gives 0xFFFFFFFF.
  return negative ? 0u - value : value;
}

bool ParseNumber(std::string_view token, uint32_t& value) {
  if (!token.empty() && token[0] == '$') {
    value = ParseHex(token.substr(1));
    return true;
  }
  // A result of 0 is ambiguous, since text without digits also gives it; the test on the first
  // character settles it. So "-0" is refused, while "12ab" passes as 12.
  uint32_t decimal = ParseDecimal(token);
  if (decimal != 0) {
    value = decimal;
    return true;
  }
  if (!token.empty() && token[0] == '0') {
    value = 0;
    return true;
  }
  return false;
}

bool HasHexPrefix(std::string_view token) {
  return token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
}

namespace {

// Warns with line, and what at the token read last.
void Diagnose(Engine& engine, const ScriptBuffer& script, Message line, Message what) {
  engine.WarnScript(script, script.TokenStart, std::move(line), std::move(what));
}

}  // namespace

Evaluation EvaluateExpression(Engine& engine, const InjectorTables& tables, ScriptBuffer& script) {
  Evaluation result;
  char pending = 0;  // the operator waiting for its right operand; 0 before the first
  bool divided_by_zero = false;
  std::string token;
  for (;;) {
    TokenKind kind = ScanToken(script, token);
    if (kind == TokenKind::EndOfInput) {
      result.Complete = false;
      break;
    }
    uint32_t operand;
    // Labels are tried before defines and defines before literals, so a label spelt like a number
    // hides that number.
    if (int label = FindLabel(tables, token); label >= 0) {
      operand = tables.Labels[static_cast<size_t>(label)].Address;
    } else if (int define = FindDefine(tables, token); define >= 0) {
      operand = ParseDecimal(tables.Defines[static_cast<size_t>(define)].Value);
    } else if (ParseNumber(token, operand)) {
      if (HasHexPrefix(token)) script.Notes.push_back({ScanNote::HexPrefix, script.TokenStart});
    } else {
      Diagnose(engine, script, Msg(MessageId::UndefinedReference, token),
               Msg(MessageId::DiagnosticUndefined, token));
      // The flag tells the caller that an operator is still the look-ahead, so it can advance and
      // skip the remaining operands.
      return {0, true, kind == TokenKind::OperatorFollows};
    }
    uint32_t& acc = result.Value;
    switch (pending) {
      // Each operator is applied as soon as its right operand is known, without precedence: 2+3*4
      // gives 20.
      case 0:
        acc = operand;
        break;
      case '+':
        acc += operand;
        break;
      case '-':
        acc -= operand;
        break;
      case '*':
        acc *= operand;
        break;
      case '/':
        if (operand == 0) {
          // Reported once; the rest of the expression is still read, so the script stays
          // in step, and the whole expression gives 0.
          if (!divided_by_zero) {
            Diagnose(engine, script, Msg(MessageId::DivisionByZero, token),
                     Msg(MessageId::DiagnosticHere));
          }
          divided_by_zero = true;
        } else {
          // The division is unsigned: with acc at 0xFFFFFFFC (-4), dividing by 2 gives 0x7FFFFFFE,
          // not -2.
          acc /= operand;
        }
        break;
      case '&':
        acc &= operand;
        break;
      case '|':
        acc |= operand;
        break;
      case '^':
        acc ^= operand;
        break;
    }
    if (kind != TokenKind::OperatorFollows) break;
    pending = static_cast<char>(script.CurrentChar);
    Advance(script);
  }
  // Operators after the failed division still changed acc: 8/0+5 reaches 13 here and is replaced
  // by 0.
  if (divided_by_zero) result.Value = 0;
  return result;
}

bool SkipExpression(ScriptBuffer& script) {
  for (;;) {
    TokenKind kind = SkipToken(script);
    if (kind == TokenKind::EndOfInput) return false;
    if (kind != TokenKind::OperatorFollows) return true;
    Advance(script);
  }
}

}  // namespace varnoke
