// The injector's passes over an inject script, each one callable on its own so that tests can
// drive them directly on the engine's tables. RunInjector (injector.h) calls them in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/inject/injector_tables.h"
#include "engine/script/script_buffer.h"
#include "engine/status.h"

namespace varnoke {

class Engine;
class FrontEnd;

// What the sizing pass learnt about the included files, in script order, so that the emission
// pass can tell when a file changed in between.
struct IncludeLog {
  std::vector<uint64_t> Sizes;
};

// What the counting pass read of each statement, so that the later passes go through the
// statements without reading the script again: for each statement (each repetition after a
// ',' too) its kind, its operand tokens and where its expression starts.
struct StatementCache {
  struct Record {
    uint8_t Entry;           // the statement's place in the statement table
    uint8_t Flags;           // see the flags in injector_passes.cc
    uint8_t ExpressionChar;  // the look-ahead byte where the expression starts
    uint16_t TokenCount;     // operand tokens, in Tokens from TokenBegin (after a label's name)
    uint32_t TokenBegin;
    uint32_t ExpressionPosition;  // the read position where the expression starts
    uint32_t Start;               // where messages about the statement point
  };
  std::vector<Record> Records;
  std::vector<std::string> Tokens;
  bool Complete = false;  // the counting pass went through the whole script
};

// Every pass works on engine.Tables() and fails after its message has been written. Given a
// cache, the counting pass fills it, and the later passes take the statements from it when it
// is complete instead of reading the script again; the results are the same either way.

// Counts the records of every table into counts, reads "MaxSize" and rejects unknown
// statements and misplaced segment markers.
Status CountingPass(Engine& engine, ScriptBuffer& script, TableCounts& counts,
                    StatementCache* cache = nullptr);
// Fills defines, translations, dispose ranges, label names and segment attributes; the tables
// must have been allocated with the counts of the counting pass.
Status DeclarationPass(Engine& engine, ScriptBuffer& script, const StatementCache* cache = nullptr);
// Adds up every segment's Size and gives each label its offset inside its segment.
Status SizingPass(Engine& engine, ScriptBuffer& script, IncludeLog& includes,
                  const StatementCache* cache = nullptr);
// Fails (after four lines, placed at the segment's StartSeg) at the first segment whose Size is
// over its Limit.
Status CheckSegmentLimits(Engine& engine, const InjectorTables& tables);
// Turns label offsets into image addresses, with the first matching translation applied.
void ResolveLabels(InjectorTables& tables);
// Fills every segment's Data with exactly Size bytes. On failure the tables have been reset.
Status EmissionPass(Engine& engine, ScriptBuffer& script, const IncludeLog& includes,
                    const StatementCache* cache = nullptr);

}  // namespace varnoke
