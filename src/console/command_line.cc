#include "console/command_line.h"

#include "engine/messages.h"

namespace varnoke {
namespace {

std::string Fill(const char* format, const std::string& value) {
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<bool(const std::string&)>& exists,
                             bool strict_elsewhere) {
  CommandLine line;
  bool options = true;
  bool any = false;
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
      if (line.BatchFile.empty()) {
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
  if (!line.BatchFile.empty()) {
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
