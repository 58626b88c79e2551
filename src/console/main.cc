// Varnoke: runs the batch script named on the command line; without one, starts VarnokeG.
#include <cstdio>
#include <string>
#include <vector>

#include "console/console_front_end.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "platform/native_platform.h"
#include "platform/program_arguments.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = varnoke::ProgramArguments(argc, argv);
  if (arguments.size() < 2) {
    varnoke::StartProgramDetached("VarnokeG");
    return 0;
  }
  varnoke::InstallStopHandler();
  varnoke::NativePlatform platform;
  varnoke::ConsoleFrontEnd front(stdin, stdout, stderr, platform);
  varnoke::Engine engine(front, platform);
  varnoke::OutputLine(front, varnoke::msg::kVersionLine);
  return engine.RunBatchFile(arguments[1]);
}
