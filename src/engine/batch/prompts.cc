#include "engine/batch/prompts.h"

#include <optional>
#include <vector>

#include "engine/front_end.h"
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
bool KeepAsking(FrontEnd& front) {
  return front.AskOkCancel(msg::kAbortQuestion, msg::kUserCancellation);
}

}  // namespace

Status PickFolder(FrontEnd& front, std::string& out, const std::string& prompt,
                  const std::string& folder) {
  for (;;) {
    std::optional<std::string> answer = front.ChooseFolder(prompt, folder);
    if (Chosen(answer)) {
      out = std::move(*answer);
      return Status::Ok;
    }
    if (!KeepAsking(front)) return Status::Failed;
  }
}

Status PickFile(FrontEnd& front, std::string& out, const std::string& prompt,
                const std::string& folder) {
  const std::vector<FileFilter> filter = {{msg::kAllFilesDisplay, msg::kAllFilesPattern}};
  for (;;) {
    std::optional<std::string> answer = front.ChooseFile(prompt, filter, folder);
    if (Chosen(answer)) {
      out = std::move(*answer);
      return Status::Ok;
    }
    if (!KeepAsking(front)) return Status::Failed;
  }
}

}  // namespace varnoke
