// What a patch file holds, read without applying it: for IPS its records and the size they
// reach, for BPS its sizes, metadata, actions and CRC-32s; and those facts as lines to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/patch/patch_stream.h"
#include "engine/platform.h"

namespace varnoke {

class WorkProgress;

struct PatchInfo {
  enum Kind { Unknown, Ips, Bps };
  Kind Format = Unknown;
  uint64_t PatchSize = 0;
  // IPS.
  uint64_t Records = 0;       // every record, runs included
  uint64_t RunRecords = 0;    // records of one byte repeated
  uint64_t Reaches = 0;       // the end of the last byte any record writes
  bool Truncates = false;     // a length follows the end marker
  uint64_t TruncateSize = 0;  // that length
  // BPS.
  uint64_t SourceSize = 0;
  uint64_t TargetSize = 0;
  std::vector<uint8_t> Metadata;
  uint64_t Actions[4] = {};  // by BpsAction
  uint64_t ActionsSize = 0;  // the bytes the actions make together
  uint32_t SourceCrc = 0;
  uint32_t TargetCrc = 0;
  uint32_t PatchCrc = 0;       // as recorded
  uint32_t PatchCrcFound = 0;  // of the patch's bytes before it
};

// The bytes ReadPatchInfo reads with progress (the patch, for its own CRC-32).
uint64_t PatchInfoLength(const InputFile& patch);

// Reads the patch: Done; Damaged for a file that is no patch of either format (Format stays
// Unknown), or one cut off or with bytes after its end; PatchChanged when it can't be read;
// Stopped. A BPS patch whose own CRC-32 is wrong is read through and is Done: the two CRC-32s
// tell it.
PatchOutcome ReadPatchInfo(InputFile& patch, WorkProgress& progress, PatchInfo& info);

// The facts, one a line (each without its line feed). Metadata is shown as text with its
// control characters, backslashes and bytes that are no UTF-8 escaped.
std::vector<std::string> PatchInfoLines(const PatchInfo& info);

// The text shown for metadata bytes.
std::string ShownText(const std::vector<uint8_t>& bytes);

}  // namespace varnoke
