// The console program's command line: what the user asked for, or what is wrong with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varnoke {

struct CommandLine {
  enum Action { StartGui, Run, Help, Version, Error };
  Action What = StartGui;
  std::string BatchFile;             // Run: the batch script
  bool Strict = false;               // Run: --strict
  bool Map = false;                  // Run: --map
  std::string Problem;               // Error: what is wrong, for the user
  std::vector<std::string> Ignored;  // Run: arguments after the batch file, which it ignores
};

// Reads the arguments after the program's name. exists tells whether a file is there (a
// second argument that names a file is taken for a second batch file, which is an error).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<bool(const std::string&)>& exists);

// The usage text: the forms, the options, the exit statuses and where the manual is.
std::string UsageText();

}  // namespace varnoke
