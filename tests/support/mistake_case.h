// Mistakes a mod author makes, as rows of a table: the scripts and files of a run, a line the
// help on the diagnostics must hold, the exit status with and without strict mode, and the
// bytes of the file it writes. Each row runs twice, once in strict mode.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/diagnostic.h"

namespace varnoke::testing {

struct MistakeCase {
  const char* Name;
  // The files of the mod's folder (/mod), by name; the run starts "batch.txt" there.
  std::vector<std::pair<std::string, std::string>> Files;
  // A line (or part of one) that the diagnostics must hold in both runs; "" for none.
  std::string Stderr;
  int Status = 0;        // without strict mode
  int StrictStatus = 1;  // in strict mode
  // A file the run writes (a name in /mod) and its bytes without strict mode; none: no check.
  std::string Output;
  std::optional<std::string> Bytes;
  // The id of the first warning or error reported; Plain: no check.
  MessageId Id = MessageId::Plain;
  // Extra options (set before each run); the dry run and the map use them.
  bool Map = false;
  // A dry run (over a scratch folder /scratch): nothing of /mod may change, and Output's bytes
  // are those the run would have written, read back through the dry run.
  bool DryRun = false;
};

inline void PrintTo(const MistakeCase& c, std::ostream* os) {
  *os << c.Name;
}

// Runs the case without and with strict mode and checks every field (gtest expectations).
// In strict mode an output that the case names must not have been written when the run stops.
void RunMistake(const MistakeCase& c);

}  // namespace varnoke::testing
