// The inject script's text statements: Table selects a table file, and while one is selected
// String's text is encoded through it (engine/text/table_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"
#include "engine/text/table_file.h"

namespace varnoke {

class Engine;

// Reads a table file, found as include files are found (name taken against the working
// folder). Failed after its message: the file is missing, unreadable or has a bad line.
Status ReadTableFile(Engine& engine, const std::string& name, TextTable& table);

// The table file a Table statement names, found as include files are found and read once a
// run (later passes take it from the engine's tables). Failed after its message.
Status LoadTableFile(Engine& engine, const std::string& name, const TextTable*& table);

// Appends the bytes of a String's text under the table named table_name, its end token
// included. Failed after the message that names the character (or code) and the table.
Status EncodeTableString(Engine& engine, const TextTable& table, const std::string& table_name,
                         std::string_view text, std::vector<uint8_t>& out);

}  // namespace varnoke
