#include "console/command_line.h"

#include "engine/messages.h"

namespace varnoke {
namespace {

std::string Fill(const char* format, const std::string& value, const std::string& second = {}) {
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  at = text.find("%s", at == std::string::npos ? 0 : at + value.size());
  if (at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// A patch mode: its option, its action and how many files it takes.
struct PatchMode {
  const char* Option;
  CommandLine::Action What;
  size_t Least;
  size_t Most;
  const char* Operands;  // for the user
};

constexpr PatchMode kPatchModes[] = {
    {"--apply-patch", CommandLine::ApplyPatch, 2, 3, "PATCH ORIGINAL [OUTPUT]"},
    {"--make-patch", CommandLine::MakePatch, 3, 4, "ORIGINAL MODIFIED PATCH [METADATA]"},
    {"--patch-info", CommandLine::PatchInfo, 1, 1, "PATCH"},
};

const PatchMode* FindPatchMode(const std::string& argument) {
  for (const PatchMode& mode : kPatchModes) {
    if (argument == mode.Option) return &mode;
  }
  return nullptr;
}

// The command line of a patch mode, once every argument is read.
void FinishPatchMode(CommandLine& line, const PatchMode& mode) {
  const char* other = line.Map ? "--map" : line.DryRun ? "--dry-run" : nullptr;
  if (other) {
    line.What = CommandLine::Error;
    line.Problem = Fill(msg::kPatchModeWithOption, mode.Option, other);
  } else if (line.Operands.size() < mode.Least || line.Operands.size() > mode.Most) {
    line.What = CommandLine::Error;
    line.Problem = Fill(msg::kPatchModeOperands, mode.Option, mode.Operands);
  } else {
    line.What = mode.What;
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<bool(const std::string&)>& exists,
                             bool strict_elsewhere) {
  CommandLine line;
  bool options = true;
  bool any = false;
  const PatchMode* patch_mode = nullptr;
  for (const std::string& argument : arguments) {
    any = true;
    if (options && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        options = false;
        continue;
      }
      if (argument == "--help" || argument == "-h") {
        line.What = CommandLine::Help;
        return line;
      }
      if (argument == "--version") {
        line.What = CommandLine::Version;
        return line;
      }
      if (argument == "--strict") {
        line.Strict = true;
        continue;
      }
      if (argument == "--map") {
        line.Map = true;
        continue;
      }
      if (argument == "--dry-run") {
        line.DryRun = true;
        continue;
      }
      if (const PatchMode* mode = FindPatchMode(argument)) {
        line.What = CommandLine::Error;
        if (patch_mode) {
          line.Problem = Fill(msg::kSecondPatchMode, argument);
          return line;
        }
        if (!line.BatchFile.empty()) {
          line.Problem = Fill(msg::kPatchModeWithBatchFile, argument);
          return line;
        }
        patch_mode = mode;
        continue;
      }
      // A patch mode has no batch file to leave a word to.
      if (line.BatchFile.empty() || patch_mode) {
        line.What = CommandLine::Error;
        line.Problem = Fill(msg::kUnknownOption, argument);
        return line;
      }
      // After the batch file a word of one dash may be meant for the script; one of two
      // dashes is most likely a mistyped option.
      if (argument[1] == '-') {
        line.Unknown.push_back(argument);
        line.Ignored.push_back(argument);
        continue;
      }
    }
    if (patch_mode) {
      line.Operands.push_back(argument);
      continue;
    }
    if (line.BatchFile.empty()) {
      line.BatchFile = argument;
      continue;
    }
    // After the batch file: a second file is a mistake; other words are left to the script.
    if (exists(argument)) {
      line.What = CommandLine::Error;
      line.Problem = Fill(msg::kSecondBatchFile, argument);
      return line;
    }
    line.Ignored.push_back(argument);
  }
  if (patch_mode) {
    FinishPatchMode(line, *patch_mode);
  } else if (!line.BatchFile.empty()) {
    line.What = CommandLine::Run;
    if (!line.Unknown.empty() && (line.Strict || strict_elsewhere)) {
      line.What = CommandLine::Error;
      line.Problem = Fill(msg::kUnknownOption, line.Unknown.front());
    }
  } else if (line.Strict || line.Map || line.DryRun) {
    line.What = CommandLine::Error;
    line.Problem = msg::kNoBatchFile;
  } else {
    line.What = any ? CommandLine::Error : CommandLine::StartGui;
    if (any) line.Problem = msg::kNoBatchFile;
  }
  return line;
}

std::string UsageText() {
  return msg::kConsoleUsage;
}

}  // namespace varnoke
