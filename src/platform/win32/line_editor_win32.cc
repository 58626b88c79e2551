// The Windows console edits a line itself (the arrow keys, F7 for the history), and the console
// program shows the system's dialogs there: no line editor of its own is needed.
#include "platform/line_editor.h"

namespace varnoke {

bool LineEditingAvailable() {
  return false;
}

std::optional<std::string> ReadEditedLine(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace varnoke
