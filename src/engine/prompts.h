// The prompts of batch scripts: ask for a folder or a file, and ask whether to abort the
// batch when the user cancels. The dialogs themselves are the Host's.
#pragma once

#include <string>

namespace varnoke {

class Host;

// Asks for a folder until one is chosen (true, its full path in out) or the user cancels and
// confirms the abort (false, out unchanged).
bool PickFolder(Host& host, std::string& out, const std::string& prompt);

// Asks for a file until one is chosen (true, its full path in out) or the user cancels and
// confirms the abort (false, out unchanged).
bool PickFile(Host& host, std::string& out, const std::string& prompt);

}  // namespace varnoke
