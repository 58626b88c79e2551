// Every text the engine writes, each in one place, exactly as the system prints it.
#pragma once

namespace varnoke::msg {

// Printf-style formats are filled with Format (engine/output.h).
inline constexpr const char kVersionLine[] = "Varnoke v11.02.24\n";

// Batch interpreter.
inline constexpr const char kCantFindBatchFile[] = "Can't find Batch file \"%s\"\n";
inline constexpr const char kInvalidInstruction[] = "Invalid instruction \"%s\"\n";
inline constexpr const char kMissingOperand[] =
    "Missing operand for \"%s\": the script ends before it\n";
inline constexpr const char kNestingTooDeep[] =
    "Can't run Batch file \"%s\": batch files are nested more than %d deep\n";

}  // namespace varnoke::msg
