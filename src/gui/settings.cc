/*
 * Turns the text of the settings file into a Settings value and back, builds the file's path, and
 * splits the editor command into program arguments. ParseSettings and SettingsText share the two
 * key names, so what one writes the other recognises. Nothing here touches the disk or starts a
 * program: callers pass text in and get text or arguments back.
 */
#include "gui/settings.h"

#include <algorithm>

#include "engine/messages.h"

namespace varnoke::gui {

namespace {

constexpr std::string_view kRecentKey = "recent";
constexpr std::string_view kEditorKey = "editor";

// Replaces every place of name in text with value.
void ReplaceAll(std::string& text, std::string_view name, const std::string& value) {
  // The search resumes after the inserted value, so a value that holds name itself is not replaced
  // again and the loop ends.
  for (size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

}  // namespace

Settings ParseSettings(std::string_view text) {
  Settings settings;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed takes all the remaining text; adding 1 to npos would wrap to
    // 0 and the loop would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    size_t equals = line.find('=');
    std::string_view key = line.substr(0, equals);
    std::string value(equals == std::string_view::npos ? std::string_view()
                                                       : line.substr(equals + 1));
    if (equals != std::string_view::npos && key == kRecentKey) {
      if (!value.empty() && std::find(settings.Recent.begin(), settings.Recent.end(), value) ==
                                settings.Recent.end()) {
        settings.Recent.push_back(value);
      }
    } else if (equals != std::string_view::npos && key == kEditorKey) {
      // A later editor line overrides an earlier one, and "editor=" clears it.
      settings.Editor = value;
    } else {
      // A bare "recent" without an equals sign lands here too.
      settings.Other.emplace_back(line);
    }
  }
  return settings;
}

std::string SettingsText(const Settings& settings) {
  std::string text;
  for (const std::string& path : settings.Recent) {
    text.append(kRecentKey).append("=").append(path).append("\n");
  }
  if (!settings.Editor.empty())
    text.append(kEditorKey).append("=").append(settings.Editor).append("\n");
  for (const std::string& line : settings.Other) text.append(line).append("\n");
  return text;
}

std::string SettingsFilePath(const std::string& folder, PathStyle style) {
  bool windows = style == PathStyle::Windows;
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && !(windows && path.back() == '\\')) {
    path.push_back(windows ? '\\' : '/');
  }
  return path + (windows ? msg::kSettingsFileWindows : msg::kSettingsFilePosix);
}

std::optional<std::vector<std::string>> EditorArguments(const std::string& command,
                                                        const std::string& file, int line) {
  std::vector<std::string> arguments;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even with nothing in it, so "" gives an empty argument instead of
      // vanishing.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) arguments.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) arguments.push_back(word);
  if (arguments.empty() || arguments.front().empty()) return std::nullopt;
  bool has_file = false;
  for (std::string& argument : arguments) {
    // Checked before the replacement below removes the placeholder; otherwise the file would be
    // appended a second time.
    has_file = has_file || argument.find("{file}") != std::string::npos;
    // The line first: a file name may hold "{line}" itself.
    ReplaceAll(argument, "{line}", std::to_string(line));
    ReplaceAll(argument, "{file}", file);
  }
  if (!has_file) arguments.push_back(file);
  return arguments;
}

}  // namespace varnoke::gui
