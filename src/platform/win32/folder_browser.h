// The shell's folder browser, for the console program (no owner) and the window (its own
// window as the owner). Windows backend only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace varnoke {

// Shows the folder browser with prompt over owner (may be null) until a folder of the file
// system is chosen (its full path) or the user cancels (nothing). COM must be set up on the
// calling thread.
std::optional<std::string> ChooseFolderOver(HWND owner, const std::string& prompt);

}  // namespace varnoke
