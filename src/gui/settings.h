// The window's settings file: one `key=value` a line. `recent=<path>` lines list the recent
// batch files, newest first; `editor=<command>` is the command that opens a script at a line.
// Lines of other keys are kept as they stand, so that a newer window's settings survive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform.h"

namespace varnoke::gui {

struct Settings {
  std::vector<std::string> Recent;  // newest first
  std::string Editor;               // empty: the system's opener
  std::vector<std::string> Other;   // every other line, as it stands, in order
  bool operator==(const Settings&) const = default;
};

// Reads a settings file's text: lines end with a line feed (a carriage return before it is
// dropped); blank lines, empty recent paths and repeated ones are left out.
Settings ParseSettings(std::string_view text);
// The text that ParseSettings reads back as the same settings.
std::string SettingsText(const Settings& settings);

// The settings file in folder: the user's configuration folder of the Qt window (its own
// folder already), or the Windows application data folder (the file goes into a Varnoke folder
// there).
std::string SettingsFilePath(const std::string& folder, PathStyle style);

// The editor command's arguments for opening file at line: the command split at blanks (double
// quotes keep blanks in an argument and are dropped), then {file} and {line} replaced in each
// argument; without {file}, the file is added as the last argument. Nothing when the command
// names no program.
std::optional<std::vector<std::string>> EditorArguments(const std::string& command,
                                                        const std::string& file, int line);

}  // namespace varnoke::gui
