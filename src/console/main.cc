// Varnoke: runs the batch script named on the command line; without one, starts VarnokeG.
#include <cstdio>

#include "console/console_host.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    varnoke::StartProgramDetached("VarnokeG");
    return 0;
  }
  varnoke::ConsoleHost host(stdin, stdout);
  varnoke::Engine engine(host);
  varnoke::OutputLine(host, varnoke::msg::kVersionLine);
  return engine.RunBatchFile(argv[1]);
}
