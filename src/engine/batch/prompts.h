// The prompts of batch scripts: ask for a folder or a file, and ask whether to abort the
// batch when the user cancels. The dialogs themselves are the front end's.
#pragma once

#include <string>

#include "engine/status.h"

namespace varnoke {

class FrontEnd;

// Asks for a folder until one is chosen (Ok, its full path in out) or the user cancels and
// confirms the abort (Failed, out unchanged). folder: the working folder, where the dialog
// opens and relative answers are taken.
Status PickFolder(FrontEnd& front, std::string& out, const std::string& prompt,
                  const std::string& folder);

// Asks for a file until one is chosen (Ok, its full path in out) or the user cancels and
// confirms the abort (Failed, out unchanged).
Status PickFile(FrontEnd& front, std::string& out, const std::string& prompt,
                const std::string& folder);

}  // namespace varnoke
