// Varnoke: runs the batch script named on the command line; without one, starts VarnokeG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console_front_end.h"
#include "engine/dry_run_platform.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "platform/native_platform.h"
#include "platform/program_arguments.h"
#include "platform/scratch_folder.h"
#include "platform/terminal.h"

namespace {

// VARNOKE_STRICT=1 asks for strict mode, for scripts started by other programs.
bool StrictFromEnvironment() {
  const char* value = std::getenv("VARNOKE_STRICT");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = varnoke::ProgramArguments(argc, argv);
  varnoke::NativePlatform platform;
  varnoke::ConsoleFrontEnd front(stdin, stdout, stderr, platform);
  std::string start = platform.CurrentDirectory();
  varnoke::CommandLine line = varnoke::ParseCommandLine(
      std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
      [&](const std::string& name) {
        return platform.OpenInput(varnoke::AbsolutePath(name, start, platform.Style())) != nullptr;
      },
      StrictFromEnvironment());
  switch (line.What) {
    case varnoke::CommandLine::StartGui:
      if (varnoke::StartProgramDetached("VarnokeG")) return 0;
      front.WriteDiagnostic(std::string(varnoke::msg::kNoGui) + varnoke::UsageText());
      return 1;
    case varnoke::CommandLine::Help:
      front.WriteOutput(varnoke::UsageText());
      return 0;
    case varnoke::CommandLine::Version:
      varnoke::OutputLine(front, varnoke::msg::kVersionLine);
      return 0;
    case varnoke::CommandLine::Error:
      front.WriteDiagnostic(
          varnoke::Format(varnoke::msg::kCommandLineProblem, line.Problem.c_str()) +
          varnoke::UsageText());
      return 2;
    case varnoke::CommandLine::Run:
      break;
  }
  for (const std::string& unknown : line.Unknown) {
    front.WriteDiagnostic(varnoke::Format(varnoke::msg::kUnknownOptionIgnored, unknown.c_str()));
  }
  varnoke::InstallStopHandler();
  varnoke::EngineOptions options;
  options.Strict = line.Strict || StrictFromEnvironment();
  options.Map = line.Map;
  if (!line.DryRun) {
    varnoke::Engine engine(front, platform, options);
    varnoke::OutputLine(front, varnoke::msg::kVersionLine);
    return engine.RunBatchFile(line.BatchFile);
  }
  varnoke::ScratchFolder scratch;
  if (!scratch.Made()) {
    front.WriteDiagnostic(varnoke::Format(varnoke::msg::kNoScratchFolder, scratch.Place().c_str(),
                                          varnoke::ReasonText(scratch.Why()).c_str()));
    return 1;
  }
  varnoke::DryRunPlatform dry(platform, scratch.Path());
  int status;
  {
    varnoke::Engine engine(front, dry, options);
    varnoke::OutputLine(front, varnoke::msg::kVersionLine);
    status = engine.RunBatchFile(line.BatchFile);
  }
  varnoke::ReportDryRun(dry, front, start);
  return status;
}
