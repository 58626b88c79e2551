// Every text the engine writes, each in one place, exactly as the system prints it.
// Printf-style formats are filled with Format (engine/output.h).
#pragma once

#include "engine/version.h"

namespace varnoke::msg {

inline constexpr const char kVersionLine[] = "Varnoke v" VARNOKE_VERSION "\n";

// Batch interpreter.
inline constexpr const char kCantFindBatchFile[] = "Can't find Batch file \"%s\"\n";
inline constexpr const char kInvalidInstruction[] = "Invalid instruction \"%s\"\n";
inline constexpr const char kMissingOperand[] =
    "Missing operand for \"%s\": the script ends before it\n";
inline constexpr const char kNestingTooDeep[] =
    "Can't run Batch file \"%s\": batch files are nested more than %d deep\n";
inline constexpr const char kTooManyBatchRuns[] =
    "Can't run Batch file \"%s\": %u batch files have been run already, the most one run "
    "allows; the run stops\n";
inline constexpr const char kBatchScriptsTooLarge[] =
    "Can't run Batch file \"%s\": the batch files running would hold more than %llu MiB\n";
inline constexpr const char kUnknownPrefix[] =
    "Unknown path prefix in \"%s\" (use #got, #src, #dest or #batch)\n";
inline constexpr const char kBatchStopped[] = "Batch stopped by the user\n";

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
// The file and the system's reason ("Input/output error").
inline constexpr const char kCantReadFile[] = "Can't read file %s: %s\n";
inline constexpr const char kUnknownOrderWord[] =
    "Unknown byte order \"%s\" after the output file (use Swap16 or Swap32); nothing was written\n";

// Patch commands.
inline constexpr const char kPatchNameEnding[] =
    "Can't make patch %s: its name must end in .ips or .bps\n";
inline constexpr const char kPatchTooLargeForIps[] =
    "Can't make IPS patch %s: the changes reach past 16 MiB, where an IPS patch can't reach (a "
    ".bps patch can); nothing was written\n";
inline constexpr const char kPatchUnknownFormat[] =
    "Can't apply %s: it is neither an IPS nor a BPS patch; nothing was written\n";
inline constexpr const char kPatchDamaged[] =
    "Can't apply patch %s: it is damaged or cut off; nothing was written\n";
inline constexpr const char kPatchWrongSource[] =
    "Can't apply patch %s: it was made for a different file than %s; nothing was written\n";
// The patch, the size it gives its file and the bytes its actions make.
inline constexpr const char kPatchSizeDisagrees[] =
    "Can't apply patch %s: it says the file it makes has %llu bytes, but its actions make %llu; "
    "nothing was written\n";
// The patch, the size of the file it makes, the bytes free and the file.
inline constexpr const char kPatchNoRoom[] =
    "Can't apply patch %s: the file it makes has %llu bytes, but only %llu bytes are free where "
    "%s goes; nothing was written\n";
inline constexpr const char kPatchWrongResult[] =
    "Can't apply patch %s: the file it made is not the one it was made from; nothing was "
    "written\n";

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
inline constexpr const char kStartSegInsideSegment[] =
    "\"StartSeg\" instruction found inside of segment %u\n";
inline constexpr const char kEndSegOutsideSegment[] =
    "\"EndSeg\" instruction found outside of segment\n";
inline constexpr const char kOperandMissing[] = "\"%s\" instruction needs %u numbers, found %u\n";
inline constexpr const char kOperandNotNumber[] = "\"%s\" instruction: \"%s\" is not a number\n";
inline constexpr const char kNoOperand[] = "\"%s\" instruction has no operand\n";
inline constexpr const char kExpressionCutOff[] =
    "\"%s\" instruction: the expression is cut off by the end of the inject script\n";
inline constexpr const char kUnknownIncludeWord[] =
    "Unknown word \"%s\" after Include file \"%s\" (use Swap16 or Swap32)\n";
inline constexpr const char kIncludeChanged[] =
    "Include file \"%s\" changed while the injector ran\n";
inline constexpr const char kPassesDisagree[] =
    "Segment %u data does not match the size counted for it; nothing was written\n";
inline constexpr const char kTablesOutOfStep[] =
    "The inject script was read differently by two passes\n";

// Placement.
inline constexpr const char kUnableToFit[] = "Unable to fit data.\n";
// Both the end and the limit may be past 32 bits (an image may be loaded past 4 GiB).
inline constexpr const char kSizeExceedsMax[] = "Size 0x%llX excedes max of 0x%llX\n";
inline constexpr const char kDisposeEndsBeforeStart[] =
    "Dispose range $%X - $%X ends before it starts\n";
inline constexpr const char kSegmentAt[] = "segment %u \"%s\" at $%X - $%llX";
inline constexpr const char kFloatingOverFixed[] =
    "floating %s is placed over bytes of fixed %s (a free range declared over it); the one later "
    "in the script wins";
inline constexpr const char kFixedSegmentsOverlap[] =
    "fixed %s and fixed %s overlap; the later one's bytes win";
inline constexpr const char kDisposeRangesOverlap[] =
    "Dispose ranges $%X - $%X and $%X - $%X overlap: segments would be placed over each other\n";

// Diagnostics: help for people on standard error, after the message they explain. Each is
// preceded by the script's location ("split.txt:12:9: ").
inline constexpr const char kDiagnosticIn[] = "in \"%s\"";
inline constexpr const char kDiagnosticNotACommand[] = "\"%s\" is not a batch command";
inline constexpr const char kDiagnosticInStatement[] = "in \"%s\"";
inline constexpr const char kDiagnosticNotAStatement[] = "\"%s\" is not an inject statement";
inline constexpr const char kDiagnosticInSegment[] = "in \"%s\" of segment %u";
inline constexpr const char kDiagnosticInNamedSegment[] = "in \"%s\" of segment %u \"%s\"";
inline constexpr const char kDiagnosticHere[] = "here";
inline constexpr const char kDiagnosticReplacedMeanwhile[] =
    "another program put a new file in place of %s since it was loaded; it is left as it is";
inline constexpr const char kDiagnosticWarning[] = "warning: %s";
inline constexpr const char kDiagnosticCaseUsed[] =
    "%s is taken for %s (the capitals of its name differ)";
inline constexpr const char kDiagnosticCaseAmbiguous[] =
    "%s is not there as written, and more than one name matches it but for its capitals: %s";
inline constexpr const char kDiagnosticNotStarted[] = "the program could not be started";
inline constexpr const char kDiagnosticExitStatus[] = "the program ended with exit status %d";
inline constexpr const char kWarnMakePath[] = "the folder %s was not made: %s";
inline constexpr const char kDiagnosticWrittenBeforeStop[] =
    "%s was written in full before the stop took effect";
inline constexpr const char kDiagnosticStrict[] = "the warning stops the batch (strict mode)";
inline constexpr const char kWarnOtherQuote[] =
    "the quoted text opened with %c ends at this %c; what follows is no longer quoted";
inline constexpr const char kWarnEscape[] =
    "in quotes a '\\' makes the character after it plain text and is dropped itself; "
    "write '\\\\' for a folder separator";
inline constexpr const char kWarnHexPrefix[] =
    "\"%s\" reads as 0; a hexadecimal number is written $%s";
inline constexpr const char kWarnIgnoredOperands[] =
    "\"%s\" takes no more operands; \"%s\" is ignored";
inline constexpr const char kWarnStartSegWord[] =
    "\"%s\" is ignored: the segment is named \"%s\" already";
inline constexpr const char kWarnStartSegDefine[] =
    "\"%s\" is a define, but StartSeg reads only number literals: it is taken as a name and "
    "ignored";
inline constexpr const char kWarnStartSegOperator[] =
    "StartSeg reads no expressions: \"%s\" is taken as the size limit %u";
inline constexpr const char kWarnStartSegNumber[] =
    "\"%s\" replaces the size limit: StartSeg takes an address and one size limit";
inline constexpr const char kWarnPastTheEnd[] =
    "%llu bytes lie past the end of %s (%llu bytes); they are written as $%02X";
inline constexpr const char kWarnDuplicateLabel[] =
    "the label \"%s\" is defined before; the first one counts";
inline constexpr const char kWarnDuplicateSegment[] =
    "a segment is named \"%s\" before; its label is the first one";
inline constexpr const char kWarnDriveLetter[] =
    "\"%.2s\" is an ordinary name on this system, not a drive";
inline constexpr const char kDiagnosticUndefined[] =
    "\"%s\" is no label, define or number here; it counts as 0";
inline constexpr const char kDiagnosticLabelOutside[] =
    "the label \"%s\" stands outside every segment and is ignored";

// The placement map (Report.svg and the GUI's placement window): the texts of its boxes, rows
// and notes. Addresses are hexadecimal as the report writes them.
inline constexpr const char kMapSegment[] = "Segment %03X - %s: Offset $%X  Size $%X";
inline constexpr const char kMapUnnamed[] = "*Unnamed*";
inline constexpr const char kMapDispose[] = "Dispose %03X: Offset $%X  End $%X  Size $%X";
inline constexpr const char kMapDisposeLabel[] = "Dispose %03X";
inline constexpr const char kMapUnused[] = "Unused Space: Offset $%X  Size $%X";
inline constexpr const char kMapImage[] = "Image: Offset $0  End $%llX";
inline constexpr const char kMapFileEnd[] = "File End: Offset $%llX  Size $%X";
inline constexpr const char kMapFileEndNoLimit[] = "File End: Offset $%llX  Size *No Limit*";
inline constexpr const char kMapRemaining[] = "Remaining Available Space: Offset $%llX  Size $%X";
inline constexpr const char kMapRemainingNoLimit[] =
    "Remaining Available Space: Offset $%llX  Size *Unlimited*";
inline constexpr const char kMapFailed[] =
    "Unable to fit data: the map shows placement as far as it got (image end $%llX)";
inline constexpr const char kMapRowImage[] = "Image";
inline constexpr const char kMapRowFixed[] = "Fixed";
inline constexpr const char kMapRowFree[] = "Free";
inline constexpr const char kMapTitle[] = "Placement";

}  // namespace varnoke::msg
