// The program's command-line arguments in UTF-8, the program's name first.
#pragma once

#include <string>
#include <vector>

namespace varnoke {

// The arguments the program was started with, as UTF-8 (on Windows read from the wide command
// line, so a file name in any language arrives whole).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace varnoke
