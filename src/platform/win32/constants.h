// The sizes, limits and names of the Windows backend, in one place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace varnoke {

// Room for a path in the classic limit (MAX_PATH): the buffer a call fills with one starts at
// this size.
constexpr size_t kPathRoom = MAX_PATH;
// Paths shorter than this go to the API as they are; longer ones get the extended-length
// prefix. A folder's path must leave room within kPathRoom for a file name of 8.3 characters.
constexpr size_t kPlainPathLimit = kPathRoom - 12;
// The longest file name the file systems take, in UTF-16 units.
constexpr size_t kMaxNameUnits = 255;
// Links followed in a row before a name counts as a loop (the system's own limit is about as
// many).
constexpr int kMaxLinks = 32;

// One ReadFile or WriteFile moves at most this much (the API counts in 32 bits).
constexpr DWORD kMaxTransfer = DWORD{1} << 30;
// Copies between files go through a block of this size: small enough to stay in the
// processor's cache between the read and the write (a block of megabytes makes the copy up to
// twice as slow), large enough that the calls cost little.
constexpr size_t kCopyBlock = size_t{128} << 10;
// A command's captured output is read in blocks of this size.
constexpr size_t kPipeBlock = 4096;
// A command run under the user's control: how long each wait for it lasts when it wrote nothing
// (between waits come its input and the user's stop), and the grace a stopped command has to
// end by itself (its input closed) before it and the programs it started are ended.
constexpr DWORD kCommandPollMs = 25;
constexpr DWORD kStopGraceMs = 1000;
// Output read from such a command in one look at most, so that a command that writes without
// a pause still has its stop seen.
constexpr int kPipeBlocksPerLook = 16;
// The buffer of the pipe that carries the typed input.
constexpr DWORD kInputPipeBuffer = 64 << 10;

// Every name an output makes beside its target is the target's name, a mark, the maker (its
// process's number and start) and a counter: kBesideMark for its new file, kOldMark for the
// old file's second name. The leftovers of killed runs are found by these marks.
constexpr std::wstring_view kBesideMark = L".varnoke-";
constexpr std::wstring_view kOldMark = L".varnoke-old-";
static_assert(kOldMark.starts_with(kBesideMark), "a second name is found by the mark of both");
// New names tried for a new file before the output gives up (each one may be taken already).
constexpr int kNameAttempts = 16;

// A dry run's scratch folder, in the folder for temporary files, is named this mark, the
// process's number and a counter; this many counters are tried.
constexpr std::wstring_view kScratchMark = L"varnoke-dry-run-";
constexpr int kScratchAttempts = 100;

}  // namespace varnoke
