// A command run for a front end that gives it input and may stop it (see CommandControl).
#pragma once

#include <string>

#include "engine/platform.h"

namespace varnoke {

// Runs command_line through /bin/sh in folder (a native path) in a process group of its own:
// its output and error go to capture as they come, what control hands over goes to its
// standard input, and a stop ends the whole group (terminated, then killed after a grace).
// The exit status as RunCommand gives it, or kCommandStopped.
int RunControlledCommand(const std::string& command_line, const std::string& folder,
                         const CommandOutputSink& capture, CommandControl& control);

// RunCommand's result for the shell's wait status: 127 (no such program) and 126 (could not
// run it) are -1, an end by a signal is 128 and its number, as shells count it.
int ShellResult(int wait_status);

}  // namespace varnoke
