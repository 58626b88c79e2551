// The scanner over any bytes: every scan ends, each token moves on, and skipping statements
// (stopping at each terminator, then stepping over it) reaches the end.
#include <string>

#include "engine/script/scanner.h"
#include "engine/script/script_buffer.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::ScriptBuffer script;
  script.Data.assign(data, data + size);

  varnoke::StartReading(script);
  std::string token;
  size_t steps = 0;
  while (varnoke::ScanToken(script, token) != varnoke::TokenKind::EndOfInput) {
    FuzzCheck(++steps <= size + 1, "ScanToken returns more tokens than the script has bytes");
    FuzzCheck(token.size() <= size, "a token longer than the script");
  }

  varnoke::StartReading(script);
  steps = 0;
  while (!varnoke::AtEnd(script)) {
    if (varnoke::SkipStatement(script)) {
      uint8_t c = script.CurrentChar;
      FuzzCheck(c == '\r' || c == '\n' || c == ',' || c == ';',
                "SkipStatement stops on a terminator");
      varnoke::Advance(script);
    }
    FuzzCheck(++steps <= size + 1, "SkipStatement does not move on");
  }
  return 0;
}
