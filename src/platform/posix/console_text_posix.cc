/*
 * Hands the text's bytes to stdio unconverted, by length, so zero bytes pass too.
 */
#include "platform/console_text.h"

namespace varnoke {

void WriteText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace varnoke
