// The system's own dialogs (folder browser, open-file dialog, OK/Cancel box), where the system
// has them: the console program shows them when its input is a console.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/front_end.h"

namespace varnoke {

// True when this system has dialogs of its own to show to the user at the console that in is.
bool SystemDialogsAvailable(std::FILE* in);
// The folder browser with prompt as its instruction text, without an owner window: the path of
// the chosen folder, or nothing on cancel.
std::optional<std::string> SystemChooseFolder(const std::string& prompt);
// The open-file dialog, without an owner window, opened at folder: the chosen file's full path,
// or nothing on cancel or failure.
std::optional<std::string> SystemChooseFile(const std::string& title,
                                            const std::vector<FileFilter>& filter,
                                            const std::string& folder);
// A message box with OK and Cancel, without an owner window: true for OK.
bool SystemAskOkCancel(const std::string& text, const std::string& caption);

}  // namespace varnoke
