// The injector's passes over an inject script, each one callable on its own so that tests can
// drive them directly on the tables. RunInjector (injector.h) calls them in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/injector_tables.h"
#include "engine/script_buffer.h"

namespace varnoke {

class Host;

// What the sizing pass learnt about the included files, in script order, so that the emission
// pass can tell when a file changed in between.
struct IncludeLog {
  std::vector<uint64_t> Sizes;
};

// Writes "Unable to fit data." and the size line for an end beyond the limit (either may be
// past 32 bits).
void ReportUnableToFit(Host& host, uint64_t end, uint64_t limit);

// Every pass returns true on failure, after its message has been written.

// Counts the records of every table, reads "MaxSize" and rejects unknown statements and
// misplaced segment markers.
bool CountingPass(Host& host, InjectorTables& tables, ScriptBuffer& script);
// Fills defines, translations, dispose ranges, label names and segment attributes; the tables
// must have been allocated with the counts of the counting pass.
bool DeclarationPass(Host& host, InjectorTables& tables, ScriptBuffer& script);
// Adds up every segment's Size and gives each label its offset inside its segment.
bool SizingPass(Host& host, InjectorTables& tables, ScriptBuffer& script, IncludeLog& includes);
// Fails (after four lines) at the first segment whose Size is over its Limit.
bool CheckSegmentLimits(Host& host, const InjectorTables& tables);
// Turns label offsets into image addresses, with the first matching translation applied.
void ResolveLabels(InjectorTables& tables);
// Fills every segment's Data with exactly Size bytes. On failure the tables have been reset.
bool EmissionPass(Host& host, InjectorTables& tables, ScriptBuffer& script,
                  const IncludeLog& includes);

}  // namespace varnoke
