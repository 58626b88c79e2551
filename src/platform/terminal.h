// The console's keyboard and the folder checks that the console prompts need.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace varnoke {

// True when the stream is an interactive terminal.
bool IsTerminal(std::FILE* stream);
// Waits for one key press on the terminal without echoing it.
void WaitForKeyNoEcho(std::FILE* stream);
// The full path of an existing folder (relative names taken against the working directory),
// or nothing when there is no such folder.
std::optional<std::string> ExistingFolder(const std::string& path);
// The full path of a file name: its folder's full path (relative names taken against the
// working directory), then the name as given. The file need not exist.
std::string AbsoluteFilePath(const std::string& path);

}  // namespace varnoke
