// MakePatch and ApplyPatch on files named outside a batch script (the console program's patch
// modes), through the commands' own code, and what those modes decide before they run it.
#pragma once

#include <string>

#include "engine/platform.h"
#include "engine/status.h"

namespace varnoke {

class Engine;

// MakePatch's work on its resolved operands (relative ones are taken against the engine's
// working folder): metadata names the file whose bytes go into a BPS patch's metadata (empty:
// none; an IPS patch takes none). Ok, or Failed after its message (commands_patch.cc).
Status MakePatchFiles(Engine& engine, const std::string& original, const std::string& modified,
                      const std::string& target, const std::string& metadata);
// ApplyPatch's work on its resolved operands (commands_patch.cc).
Status ApplyPatchFiles(Engine& engine, const std::string& patch, const std::string& original,
                       const std::string& target);

// The file a patch makes of original when none is named: the patch's name without its ending,
// with the original's ending, in the original's folder ("mods/Hard Mode.bps" and
// "roms/game.gba" give "roms/Hard Mode.gba").
std::string DefaultPatchedName(const std::string& patch, const std::string& original,
                               PathStyle style);

// True when the file at patch (a relative one taken against the engine's working folder) starts
// as a BPS patch does: after ApplyPatchFiles succeeded, its CRC-32 checks passed (an IPS patch
// has none).
bool IsBpsPatchFile(Engine& engine, const std::string& patch);

// True when a and b (relative ones taken against the engine's working folder) name one place,
// or one file under two names (a link, or other capitals where the system ignores them).
bool NamesSameFile(Engine& engine, const std::string& a, const std::string& b);

}  // namespace varnoke
