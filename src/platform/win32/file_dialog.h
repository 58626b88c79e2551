// The common open-file dialog, for the console program (no owner) and the window (its own
// window as the owner). Windows backend only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/front_end.h"

namespace varnoke {

// Shows the open-file dialog with title over owner (may be null), starting in folder and
// offering filter, until a file is chosen (its full path) or the user cancels (nothing). The
// process's current folder stays where it is: the engine keeps its own working folder.
std::optional<std::string> ChooseFileOver(HWND owner, const std::string& title,
                                          const std::vector<FileFilter>& filter,
                                          const std::string& folder);

// The save-file dialog of the same form: the path to write (the first filter's extension added
// when the name typed has none), after the user agreed to replace a file that is there.
std::optional<std::string> ChooseSaveFileOver(HWND owner, const std::string& title,
                                              const std::vector<FileFilter>& filter,
                                              const std::string& folder);

}  // namespace varnoke
