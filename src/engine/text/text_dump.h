// DumpText's script: a pointer table and the strings it points to, read from a file through a
// table file and written as an inject script that gives the same bytes back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/messages.h"
#include "engine/text/table_file.h"

namespace varnoke {

// How a pointer is stored: 2, 3 or 4 bytes, least significant first or last.
struct PointerForm {
  uint8_t Bytes = 2;
  bool Little = true;
};

// Reads "16LE", "16BE", "24LE", "24BE", "32LE" or "32BE"; false for anything else.
bool ParsePointerForm(std::string_view word, PointerForm& form);

// What DumpText reads, and what its script names.
struct DumpRequest {
  uint64_t TableOffset = 0;  // the pointer table's first byte in the file
  uint32_t Count = 0;        // pointers in it
  PointerForm Form;
  uint32_t Base = 0;       // a string's offset is its pointer plus Base, modulo 2^32
  std::string TableName;   // as the script's Table statement names the table file
  std::string SourceName;  // the file read, for the script's comments
  std::string FormWord;    // the pointer form as the batch wrote it
};

// Why a dump could not be made.
struct DumpProblem {
  MessageId What = MessageId::Plain;  // DumpNoEndToken, DumpTableOutside, DumpStringUnended
  uint32_t Pointer = 0;               // DumpStringUnended: the first pointer to the string
  uint64_t Offset = 0;                // where the string starts
};

enum class DumpResult : uint8_t { Done, Problem, ReadFailed };

// Reads bytes of the file from an offset (within its size); false when the file can't be read.
using DumpReader = std::function<bool(uint64_t offset, std::span<uint8_t> out)>;

// Writes the inject script of the request into script. ReadFailed when read failed.
DumpResult DumpTextScript(const TextTable& table, const DumpRequest& request, uint64_t file_size,
                          const DumpReader& read, std::string& script, DumpProblem& problem);

}  // namespace varnoke
