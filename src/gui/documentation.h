// Finding the user manual for Help > Documentation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnoke::gui {

// The first of folders (in order: the program's, the installed documentation's, the working
// folder) that holds Varnoke.html, as the file's path; nothing when none does. exists tells
// whether a file is there.
std::optional<std::string> FindDocumentation(
    const std::vector<std::string>& folders,
    const std::function<bool(const std::string& path)>& exists, char separator);

// The text of the message box shown when no folder holds the manual.
std::string DocumentationMissingText(const std::vector<std::string>& folders);

}  // namespace varnoke::gui
