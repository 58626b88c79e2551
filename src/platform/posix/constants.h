// The sizes, limits and names of the POSIX backend, in one place (the system's own folder, such
// as linux/, takes them from here too).
#pragma once

#include <limits.h>

#include <cstddef>

namespace varnoke {

// Room for a path as the system counts it: the buffer a call fills with one (the current
// folder, the text of a link, the program's own path) starts at this size.
constexpr size_t kPathRoom = PATH_MAX;
// The longest file name most file systems take.
constexpr size_t kMaxNameBytes = NAME_MAX;

// A copy through memory (where the kernel's can't copy) goes through a block of this size.
constexpr size_t kCopyBlock = size_t{1} << 20;
// One call of the kernel's copy moves at most this much.
constexpr size_t kMaxKernelCopy = size_t{1} << 30;
// A command's captured output is read in blocks of this size.
constexpr size_t kPipeBlock = 4096;
// A command run under the user's control: how long each look at its output waits (between
// looks come its input and the user's stop), and the grace a stopped command has to end by
// itself before it and the programs it started are killed.
constexpr int kCommandPollMs = 25;
constexpr int kStopGraceMs = 1000;
// Output read from such a command in one look at most, so that a command that writes without
// a pause still has its stop seen.
constexpr int kPipeBlocksPerLook = 16;

// A new file beside its target is named the target's name, this mark and kTempLetters letters
// or digits.
constexpr char kTempMark[] = ".varnoke-";
constexpr int kTempLetters = 6;
// New names tried for a new file before the output gives up (each one may be taken already).
constexpr int kNameAttempts = 100;

// A dry run's scratch folder is named this, then six letters or digits, in the folder for
// temporary files; its removal keeps at most this many folders open at a time.
constexpr char kScratchName[] = "varnoke-dry-run-XXXXXX";
constexpr int kScratchRemoveDepth = 16;

// Symbolic links followed in a row before a path counts as a loop.
constexpr int kMaxLinkHops = 40;

}  // namespace varnoke
