#include "engine/prompts.h"

#include <optional>
#include <vector>

#include "engine/host.h"
#include "engine/messages.h"

namespace varnoke {
namespace {

// A dialog's answer counts as chosen only when it names a path: an item without one (the
// browser allows picking a non-file-system item) is treated like a cancel, so a batch never
// goes on with an empty base that would point its files at a drive's root.
bool Chosen(const std::optional<std::string>& answer) {
  return answer && !answer->empty();
}

// True when the user wants the prompt shown again.
bool KeepAsking(Host& host) {
  return host.AskOkCancel(msg::kAbortQuestion, msg::kUserCancellation);
}

}  // namespace

bool PickFolder(Host& host, std::string& out, const std::string& prompt) {
  for (;;) {
    std::optional<std::string> answer = host.BrowseForFolder(prompt);
    if (Chosen(answer)) {
      out = std::move(*answer);
      return true;
    }
    if (!KeepAsking(host)) return false;
  }
}

bool PickFile(Host& host, std::string& out, const std::string& prompt) {
  const std::vector<FileFilter> filter = {{msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  for (;;) {
    std::optional<std::string> answer = host.FileDialog(prompt, filter);
    if (Chosen(answer)) {
      out = std::move(*answer);
      return true;
    }
    if (!KeepAsking(host)) return false;
  }
}

}  // namespace varnoke
