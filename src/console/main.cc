// Varnoke: runs the batch script named on the command line; without one, starts VarnokeG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console_front_end.h"
#include "engine/batch/commands.h"
#include "engine/batch/patch_run.h"
#include "engine/dry_run_platform.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/patch/patch_info.h"
#include "engine/paths.h"
#include "engine/progress.h"
#include "platform/native_platform.h"
#include "platform/program_arguments.h"
#include "platform/scratch_folder.h"
#include "platform/terminal.h"

namespace {

// VARNOKE_STRICT=1 asks for strict mode, for scripts started by other programs.
bool StrictFromEnvironment() {
  // The variable may be unset, so the null test must come before strcmp. Only the exact text 1
  // counts: "true", "01" or an empty value leave strict mode off.
  const char* value = std::getenv("VARNOKE_STRICT");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// --patch-info: what the patch holds on standard output, one fact a line.
int ShowPatchInfo(varnoke::Engine& engine, const std::string& path) {
  using varnoke::MessageId;
  using varnoke::Msg;
  std::unique_ptr<varnoke::InputFile> patch = varnoke::OpenInputFile(engine, path);
  if (!patch) {
    engine.Fail(Msg(MessageId::CantFindFileCopy, path), engine.Unreadable(path));
  } else {
    varnoke::PatchInfo info;
    varnoke::WorkProgress progress(engine, varnoke::PatchInfoLength(*patch));
    // Only Done returns from inside the switch, with 0. The other outcomes leave it, so they share
    // the EndFailure call and the exit code 1 below.
    switch (varnoke::ReadPatchInfo(*patch, progress, info)) {
      case varnoke::PatchOutcome::Done:
        progress.Finish();
        for (const std::string& line : varnoke::PatchInfoLines(info)) engine.OutputLine(line);
        return 0;
      case varnoke::PatchOutcome::Damaged:
        // The reader fills info even when it gives up: a Format still Unknown means the kind of
        // patch was not recognised, while a known one means the damage was found in a patch of
        // that kind.
        engine.Fail(info.Format == varnoke::PatchInfo::Unknown
                        ? Msg(MessageId::PatchInfoUnknownFormat, path)
                        : Msg(MessageId::PatchInfoDamaged, path));
        break;
      // A stop is the user's own wish, so no message about the patch is added here.
      case varnoke::PatchOutcome::Stopped:
        break;
      default:
        varnoke::ReportCantRead(engine, path, patch->ReadError());
        break;
    }
  }
  engine.EndFailure();
  return 1;
}

// --apply-patch and --make-patch: the commands' own work on the files named, never written
// over one of the files it is made from.
int RunPatchMode(varnoke::Engine& engine, varnoke::ConsoleFrontEnd& front,
                 const varnoke::CommandLine& line) {
  const std::vector<std::string>& files = line.Operands;
  bool apply = line.What == varnoke::CommandLine::ApplyPatch;
  // The first two operands are inputs in both modes and the third is the output. Applying may
  // leave the third out: with two operands the name comes from DefaultPatchedName, with three
  // files[2] is taken as given. Making a patch reads files[2] without a size test, so the parser
  // must have supplied it.
  std::string target =
      apply ? (files.size() > 2
                   ? files[2]
                   : varnoke::DefaultPatchedName(files[0], files[1], engine.platform().Style()))
            : files[2];
  std::vector<std::string> inputs = {files[0], files[1]};
  if (!apply && files.size() > 3) inputs.push_back(files[3]);  // the metadata file
  // The target is compared with each input before the engine starts a command, so a refusal
  // returns 2 with the inputs untouched.
  for (const std::string& input : inputs) {
    if (varnoke::NamesSameFile(engine, target, input)) {
      front.WriteDiagnostic(
          varnoke::Format(varnoke::msg::kOutputIsInput, target.c_str(), input.c_str()));
      return 2;
    }
  }
  engine.StartCommand();
  varnoke::Status status =
      apply ? varnoke::ApplyPatchFiles(engine, files[0], files[1], target)
            : varnoke::MakePatchFiles(engine, files[0], files[1], target,
                                      files.size() > 3 ? files[3] : std::string());
  // Called after success as well as failure, and before the status is looked at, so both ways out
  // close the command alike.
  engine.EndFailure();
  if (varnoke::Failed(status)) return 1;
  front.WriteDiagnostic(varnoke::Format(varnoke::msg::kPatchModeWrote, target.c_str()));
  return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for work that failed, 2 for a command line that can't be used; a
// batch run returns what RunBatchFile gives.
int main(int argc, char** argv) {
  std::vector<std::string> arguments = varnoke::ProgramArguments(argc, argv);
  varnoke::NativePlatform platform;
  varnoke::ConsoleFrontEnd front(stdin, stdout, stderr, platform);
  // Taken before a batch runs, because the dry-run report at the end needs the folder the program
  // was started in.
  std::string start = platform.CurrentDirectory();
  // The program's own name is skipped: {"varnoke", "a.txt"} passes on {"a.txt"}. With no arguments
  // at all the offset is 0, which keeps the iterator range valid.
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
    case varnoke::CommandLine::ApplyPatch:
    case varnoke::CommandLine::MakePatch:
    case varnoke::CommandLine::PatchInfo:
      break;
  }
  for (const std::string& unknown : line.Unknown) {
    front.WriteDiagnostic(varnoke::Format(varnoke::msg::kUnknownOptionIgnored, unknown.c_str()));
  }
  varnoke::InstallStopHandler();
  varnoke::EngineOptions options;
  // Either source can turn strict mode on, and neither can turn it off again for the other.
  options.Strict = line.Strict || StrictFromEnvironment();
  options.Map = line.Map;
  if (line.What == varnoke::CommandLine::PatchInfo) {
    varnoke::Engine engine(front, platform, options);
    return ShowPatchInfo(engine, line.Operands[0]);
  }
  if (line.What != varnoke::CommandLine::Run) {
    varnoke::Engine engine(front, platform, options);
    return RunPatchMode(engine, front, line);
  }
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
  // Declared after scratch and therefore destroyed before it, so the folder object outlives the
  // platform that was given its path.
  varnoke::DryRunPlatform dry(platform, scratch.Path());
  // The status is kept outside the block so that the engine is gone before the report reads dry.
  // The report follows a failed run too and leaves the exit code as it is.
  int status;
  {
    varnoke::Engine engine(front, dry, options);
    varnoke::OutputLine(front, varnoke::msg::kVersionLine);
    status = engine.RunBatchFile(line.BatchFile);
  }
  varnoke::ReportDryRun(dry, front, start);
  return status;
}
