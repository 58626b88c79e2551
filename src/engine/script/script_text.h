// The text of a script file as the scanner reads it: UTF-8. A UTF-8 byte order mark is dropped;
// a file that starts with a UTF-16 byte order mark (as Notepad and PowerShell save it), or that
// is UTF-16 without one (a NUL byte beside every ASCII character), is turned into UTF-8. Any
// other file is read as the bytes it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/status.h"

namespace varnoke {

// Turns bytes into the script's text in place. Failed, with why for the user, when the file
// is UTF-16 that can't be read (an odd number of bytes).
Status DecodeScript(std::vector<uint8_t>& bytes, std::optional<Message>& why);

}  // namespace varnoke
