/*
 * Assembles the usage rows from fixed messages, filling the program names into the last two.
 */
#include "gui/usage_text.h"

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke::gui {

// Some messages appear twice because the two sequences of steps share them; console goes into both
// formatted rows, gui only into the last, after console.
std::vector<std::string> UsageRows(const std::string& console, const std::string& gui) {
  return {
      msg::kUsageGeneral,
      msg::kUsageOneTime,
      msg::kUsageObtain,
      msg::kUsageReadInstructions,
      msg::kUsageSelectRunBatch,
      msg::kUsageSelectSplit,
      msg::kUsageFollowPrompts,
      msg::kUsageWatchOutput,
      msg::kUsageEndBatch,
      msg::kUsageEveryTime,
      msg::kUsageModify,
      msg::kUsageSelectRunBatch,
      msg::kUsageSelectInject,
      msg::kUsageFollowPrompts,
      msg::kUsageWatchOutput,
      msg::kUsageEndBatch,
      msg::kUsageTestAndPlay,
      Format(msg::kUsageCallConsole, console.c_str()),
      Format(msg::kUsageNoParameter, console.c_str(), gui.c_str()),
  };
}

}  // namespace varnoke::gui
