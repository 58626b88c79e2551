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
                             const std::function<bool(const std::string&)>& exists) {
  CommandLine line;
  bool options = true;
  bool any = false;
  for (const std::string& argument : arguments) {
    any = true;
    if (options && line.BatchFile.empty() && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        options = false;
      } else if (argument == "--help" || argument == "-h") {
        line.What = CommandLine::Help;
        return line;
      } else if (argument == "--version") {
        line.What = CommandLine::Version;
        return line;
      } else if (argument == "--strict") {
        line.Strict = true;
      } else if (argument == "--map") {
        line.Map = true;
      } else {
        line.What = CommandLine::Error;
        line.Problem = Fill(msg::kUnknownOption, argument);
        return line;
      }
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
  if (!line.BatchFile.empty()) {
    line.What = CommandLine::Run;
  } else if (line.Strict || line.Map) {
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
