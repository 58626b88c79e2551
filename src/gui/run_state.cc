/*
 * Maps a run state to menu flags; while Stopping, RunBatch and Stop are both off.
 */
#include "gui/run_state.h"

namespace varnoke::gui {

MenuEnablement EnabledCommands(RunState state) {
  bool idle = state == RunState::Idle;
  bool stoppable = state == RunState::Running || state == RunState::WaitingForAnswer;
  return {idle, stoppable, true, true, true};
}

}  // namespace varnoke::gui
