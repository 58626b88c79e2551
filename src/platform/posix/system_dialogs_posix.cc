// Without a desktop of its own to rely on, the console program on POSIX systems asks its
// questions on the terminal: there are no system dialogs here.
#include "platform/system_dialogs.h"

namespace varnoke {

bool SystemDialogsAvailable(std::FILE*) {
  return false;
}

std::optional<std::string> SystemChooseFolder(const std::string&) {
  return std::nullopt;
}

std::optional<std::string> SystemChooseFile(const std::string&, const std::vector<FileFilter>&,
                                            const std::string&) {
  return std::nullopt;
}

bool SystemAskOkCancel(const std::string&, const std::string&) {
  return false;
}

}  // namespace varnoke
