// Line editing by libedit's readline interface.
#include <editline/readline.h>

#include <cstdlib>
#include <cstring>

#include "platform/line_editor.h"

namespace varnoke {
namespace {

std::string completion_folder;  // the folder that relative names are completed in

// Completes text against the files of the completion folder when it is a relative name.
char* CompleteInFolder(const char* text, int state) {
  bool relative = text[0] != '/' && text[0] != '~' && !completion_folder.empty();
  if (!relative) return rl_filename_completion_function(text, state);
  std::string prefix = completion_folder;
  if (prefix.back() != '/') prefix.push_back('/');
  std::string full = prefix + text;
  char* match = rl_filename_completion_function(full.c_str(), state);
  if (match == nullptr) return nullptr;
  // The match as the user typed it: without the folder put before it.
  if (std::strncmp(match, prefix.c_str(), prefix.size()) == 0) {
    std::memmove(match, match + prefix.size(), std::strlen(match) - prefix.size() + 1);
  }
  return match;
}

}  // namespace

bool LineEditingAvailable() {
  return true;
}

std::optional<std::string> ReadEditedLine(const std::string& prompt, const std::string& folder) {
  static bool started = false;
  if (!started) {
    rl_readline_name = "Varnoke";
    using_history();
    started = true;
  }
  completion_folder = folder;
  rl_completion_entry_function = CompleteInFolder;
  char* line = readline(prompt.c_str());
  if (line == nullptr) return std::nullopt;
  std::string answer(line);
  std::free(line);
  if (!answer.empty()) add_history(answer.c_str());
  return answer;
}

}  // namespace varnoke
