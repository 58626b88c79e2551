// Every text the engine writes, each in one place, exactly as the system prints it.
// Printf-style formats are filled with Format (engine/output.h).
#pragma once

namespace varnoke::msg {

inline constexpr const char kVersionLine[] = "Varnoke v11.02.24\n";

// Batch interpreter.
inline constexpr const char kCantFindBatchFile[] = "Can't find Batch file \"%s\"\n";
inline constexpr const char kInvalidInstruction[] = "Invalid instruction \"%s\"\n";
inline constexpr const char kMissingOperand[] =
    "Missing operand for \"%s\": the script ends before it\n";
inline constexpr const char kNestingTooDeep[] =
    "Can't run Batch file \"%s\": batch files are nested more than %d deep\n";
inline constexpr const char kUnknownPrefix[] =
    "Unknown path prefix in \"%s\" (use #got, #src, #dest or #batch)\n";

// Prompts.
inline constexpr const char kAbortQuestion[] =
    "Abort batch operation?\nClick OK to continue or Cancel to abort operation.";
inline constexpr const char kUserCancellation[] = "User Cancellation";
inline constexpr const char kAllFilesDisplay[] = "All Files (*.*)";
inline constexpr const char kAllFilesPattern[] = "*.*";

// File commands.
inline constexpr const char kCantFindFileLoad[] = "Can't find file %s";
inline constexpr const char kCantFindFileCopy[] = "Can't find file: %s";
inline constexpr const char kCantWriteFile[] = "Can't write file: %s";
inline constexpr const char kDiskMayBeFull[] =
    "The disk may be full, or the file may be write protected";
inline constexpr const char kLoadedFileChanged[] =
    "Can't read file %s: it has changed on disk since it was loaded\n";

// Inject commands.
inline constexpr const char kCantFindInjectorFile[] = "Can't find Injector file \"%s\"\n";
inline constexpr const char kErrorRunningInjector[] = "Error running injector\n";

// Expressions.
inline constexpr const char kUndefinedReference[] = "Undefined reference: \"%s\"\n";
inline constexpr const char kDivisionByZero[] =
    "Division by zero in expression: \"%s\" is 0, the expression gives 0\n";

// Inject script statements.
inline constexpr const char kDefineNoParameters[] = "Found Define with no paramaters\n";
inline constexpr const char kDefineNoValue[] = "Found Define with no replacement value\n";
inline constexpr const char kIgnoringLabel[] =
    "Ignoring label \"%s\". It was not defined inside a segment\n";
inline constexpr const char kCantFindIncludeFile[] = "Can't find Include file \"%s\"\n";
inline constexpr const char kIncludeOutsideSegment[] =
    "\"Include\" instruction found outside of segment\n";
inline constexpr const char kByteOutsideSegment[] =
    "\"BYTE\" instruction found outside of segment\n";
inline constexpr const char kWordOutsideSegment[] =
    "\"WORD\" instruction found outside of segment\n";
inline constexpr const char kDwordOutsideSegment[] =
    "\"DWORD\" instruction found outside of segment\n";
inline constexpr const char kStringOutsideSegment[] =
    "\"String\" instruction found outside of segment\n";
inline constexpr const char kSegmentExceedsLimit[] =
    "Segment %d data excedes specified maximum size.\n";
inline constexpr const char kLimitMaxSize[] = "Max Size:        0x%08X\n";
inline constexpr const char kLimitTotalSize[] = "Total Data Size: 0x%08X\n";
inline constexpr const char kLimitDestAddr[] = "Dest Addr:       0x%08X\n";
inline constexpr const char kSwap16On[] = "Swap16 on \"%s\":";
inline constexpr const char kNotDivisibleBy2[] = "Size is not divisible by 2";
inline constexpr const char kSwap32On[] = "Swap32 on \"%s\":";
inline constexpr const char kNotDivisibleBy4[] = "Size is not divisible by 4";

// Placement.
inline constexpr const char kUnableToFit[] = "Unable to fit data.\n";
// The image end is 64-bit (an image may be loaded past 4 GiB), the limit 32-bit.
inline constexpr const char kSizeExceedsMax[] = "Size 0x%llX excedes max of 0x%X\n";

}  // namespace varnoke::msg
