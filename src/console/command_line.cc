#include "console/command_line.h"

namespace varnoke {
namespace {

constexpr char kUsage[] =
    "Usage: Varnoke [--strict] [--map] <batch file>   run a batch script\n"
    "       Varnoke                                  start VarnokeG, the window of Varnoke\n"
    "       Varnoke --help | -h                      show this text\n"
    "       Varnoke --version                        show the version line\n"
    "\n"
    "Options:\n"
    "  --strict   stop the batch at any warning, when a nested batch stops early and when a\n"
    "             program run by Extern fails (VARNOKE_STRICT=1 does the same)\n"
    "  --map      draw each placement of RunInject as Report.svg beside Report.txt\n"
    "  --         what follows is the batch file, even if it starts with '-'\n"
    "\n"
    "Exit status: 0 the batch ran to its end, 1 it stopped early, 2 the command line is wrong.\n"
    "The manual is Varnoke.html, beside the program or in its documentation folder.\n";

constexpr char kUnknownOption[] = "unknown option \"%s\"";
constexpr char kSecondBatchFile[] = "one batch file at a time: \"%s\" is a second one";
constexpr char kNoBatchFile[] = "no batch file given";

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
        line.Problem = Fill(kUnknownOption, argument);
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
      line.Problem = Fill(kSecondBatchFile, argument);
      return line;
    }
    line.Ignored.push_back(argument);
  }
  if (!line.BatchFile.empty()) {
    line.What = CommandLine::Run;
  } else if (line.Strict || line.Map) {
    line.What = CommandLine::Error;
    line.Problem = kNoBatchFile;
  } else {
    line.What = any ? CommandLine::Error : CommandLine::StartGui;
    if (any) line.Problem = kNoBatchFile;
  }
  return line;
}

std::string UsageText() {
  return kUsage;
}

}  // namespace varnoke
