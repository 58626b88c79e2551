// The console's keyboard and the stop request that the console raises on Ctrl-C.
#pragma once

#include <cstdio>

namespace varnoke {

// True when the stream is an interactive terminal.
bool IsTerminal(std::FILE* stream);
// Waits for one key press on the terminal without echoing it; a stop request (Ctrl-C) ends
// the wait too.
void WaitForKeyNoEcho(std::FILE* stream);

// From now on the first Ctrl-C (or termination request) asks the running batch to stop; a
// second one ends the program at once.
void InstallStopHandler();
// True once Ctrl-C or a termination request has come.
bool StopSignalled();

}  // namespace varnoke
