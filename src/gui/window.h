// What the core asks of a toolkit's window. Every call comes on the window thread; the
// dialogs are modal, owned by the main window, and return when the user has answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/front_end.h"
#include "engine/placement/placement_map.h"
#include "gui/output_buffer.h"
#include "gui/run_state.h"

namespace varnoke::gui {

class Window {
 public:
  virtual ~Window() = default;

  // Appends text to the console pane and scrolls to its end.
  virtual void ShowOutput(const std::vector<TextRun>& runs) = 0;
  // The open-file dialog, the first filter preselected: the full path of the chosen file
  // (which need not exist), or nothing on cancel.
  virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                const std::vector<FileFilter>& filter,
                                                const std::string& folder) = 0;
  // The folder browser: the full path of the chosen folder, or nothing on cancel.
  virtual std::optional<std::string> ChooseFolder(const std::string& prompt,
                                                  const std::string& folder) = 0;
  // A question with OK and Cancel; true for OK (closing the box is Cancel).
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  // The run state changed: enable the menu commands, hide the progress bar when idle.
  virtual void ShowState(RunState state, const MenuEnablement& enabled) = 0;
  // The list of recent batch files changed (newest first).
  virtual void ShowRecentFiles(const std::vector<std::string>& paths) = 0;
  // Long file work has done of total bytes.
  virtual void ShowProgress(uint64_t done, uint64_t total) = 0;
  // An inject run placed its segments: show the map in the placement window (opened the
  // first time, brought up again after).
  virtual void ShowPlacement(const PlacementPicture& picture) = 0;
  // Ends the program (the batch, if any, has ended).
  virtual void Quit() = 0;
};

}  // namespace varnoke::gui
