// The console program's command line: what the user asked for, or what is wrong with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varnoke {

struct CommandLine {
  enum Action { StartGui, Run, Help, Version, Error, ApplyPatch, MakePatch, PatchInfo };
  Action What = StartGui;
  std::string BatchFile;             // Run: the batch script
  bool Strict = false;               // Run: --strict
  bool Map = false;                  // Run: --map
  bool DryRun = false;               // Run: --dry-run
  std::string Problem;               // Error: what is wrong, for the user
  std::vector<std::string> Ignored;  // Run: arguments after the batch file, which it ignores
  // Run: words after the batch file that look like options but are none (each also Ignored),
  // for a warning.
  std::vector<std::string> Unknown;
  // ApplyPatch (PATCH ORIGINAL [OUTPUT]), MakePatch (ORIGINAL MODIFIED PATCH [METADATA]),
  // PatchInfo (PATCH): the mode's files, as given.
  std::vector<std::string> Operands;
};

// Reads the arguments after the program's name. The options count anywhere before "--".
// exists tells whether a file is there (a second argument that names a file is taken for a
// second batch file, which is an error). An unknown "--word" after the batch file is ignored
// with a warning, except in strict mode (--strict, or strict_elsewhere: asked for by other
// means), where it makes the command line wrong, as it does before the batch file. A patch mode
// (--apply-patch, --make-patch, --patch-info) takes the words that are no options as its files,
// and no batch file, --map or --dry-run.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<bool(const std::string&)>& exists,
                             bool strict_elsewhere = false);

// The usage text: the forms, the options, the exit statuses and where the manual is.
std::string UsageText();

}  // namespace varnoke
