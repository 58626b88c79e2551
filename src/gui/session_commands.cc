// The window's commands beside running a batch: the patch commands, the dry run, dropped
// files, the log, opening what a run wrote, the settings.
#include "gui/session.h"

namespace varnoke::gui {

// Not built yet: each does nothing.
void Session::UseSettings(const std::string& /*path*/) {}
void Session::RunAgainCommand() {}
void Session::DryRunCommand() {}
bool Session::StartDryRun(const std::string& /*path*/) {
  return false;
}
void Session::ApplyPatchCommand() {}
bool Session::StartApplyPatch(const std::string& /*patch*/, const std::string& /*original*/) {
  return false;
}
void Session::CreatePatchCommand() {}
bool Session::StartMakePatch(const std::string& /*original*/, const std::string& /*modified*/,
                             const std::string& /*patch*/) {
  return false;
}
bool Session::DropFiles(const std::vector<std::string>& paths) {
  return !paths.empty() && StartBatch(paths.front());
}
void Session::SaveLogCommand() {}
void Session::OpenOutputFolderCommand() {}
void Session::OpenReportCommand() {}
bool Session::OpenPathAt(const std::string& /*line*/, size_t /*column*/) {
  return false;
}
void Session::OpenDiagnostic(size_t /*index*/) {}

}  // namespace varnoke::gui
