// Finding the path written in a line of the pane at a column, for a double-click on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnoke::gui {

// How many places a name may start at, and end at, on each side of the column (the nearest
// ones): a long line of many words is not tried in every way.
inline constexpr size_t kPathBoundsTried = 64;

// The texts that may be the path written around column (a byte of line, from 0), the likeliest
// first: the name in quotes around it, then the runs of text around it that start and end at
// the line's ends, at blanks, quotes, ": " and the like, longest first (a name may hold blanks),
// each trimmed. The caller takes the first that names a file or folder.
std::vector<std::string> PathCandidates(std::string_view line, size_t column);

}  // namespace varnoke::gui
