// Reading an answer on a terminal with line editing: the arrow keys, a history of earlier
// answers, and Tab to complete the names of files and folders.
#pragma once

#include <optional>
#include <string>

namespace varnoke {

// True when answers can be read with editing on this system (the input must be a terminal).
bool LineEditingAvailable();

// Shows prompt (one line) and reads one line with editing. Tab completes a file or folder
// name; a relative name is completed in folder. The answer is kept in the history. Nothing at
// the end of the input (Ctrl-D on an empty line).
std::optional<std::string> ReadEditedLine(const std::string& prompt, const std::string& folder);

}  // namespace varnoke
