// A command run for a front end that gives it input and may stop it (see CommandControl).
#pragma once

#include <string>

#include "engine/platform.h"

namespace varnoke {

// Runs line (the command interpreter and its arguments) in directory (none: this process's
// folder) in a job of its own: its output and error go to capture as they come, what control
// hands over goes to its standard input, and a stop ends the whole job after a grace. The exit
// code as RunCommand gives it, or kCommandStopped.
int RunControlledCommand(std::wstring& line, const std::wstring& directory,
                         const CommandOutputSink& capture, CommandControl& control);

}  // namespace varnoke
