// The usage text that the window shows at start.
#pragma once

#include <string>
#include <vector>

namespace varnoke::gui {

// The rows of the usage text, each as OutputLine takes it (some get their line feed there).
// console and gui: the file names of the two programs on this system ("Varnoke.exe" and
// "VarnokeG.exe" on Windows).
std::vector<std::string> UsageRows(const std::string& console, const std::string& gui);

}  // namespace varnoke::gui
