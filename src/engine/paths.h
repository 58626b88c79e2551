// Path helpers: the full path of a path's folder, for Windows and POSIX path styles.
// Pure functions: the current directory is passed in.
#pragma once

#include <string>
#include <string_view>

#include "engine/platform.h"

namespace varnoke {

// The letter of a drive number: 1 gives A, 26 gives Z (the code plus 64).
char DriveLetter(int drive);
// The drive number of a letter (a-z and A-Z give 1-26); any other character gives its code.
int DriveNumber(char c);

// A path taken apart: its drive number and its directory part.
struct SplitResult {
  int Drive = 0;          // from the drive prefix, else the current drive (Windows style)
  std::string Directory;  // up to the last separator, not including it; "." when none
};

// Windows style: a drive prefix is a letter and a colon; both separators count.
SplitResult SplitPath(std::string_view path, int current_drive);

// True for '\' and '/'.
inline bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The full path of the folder part of path, relative paths taken against current_dir (a full
// path without a trailing separator except at a root). Only leading parent steps are climbed,
// never above the root (a drive, a network share, or /); a rooted path whose folder part is
// empty names that root.
std::string FullPath(std::string_view path, std::string_view current_dir, PathStyle style);

// The path as a full path: a relative path joined to working_folder (a full path), a rooted
// one put on working_folder's drive or network share (Windows style); a full path stands.
// Parent steps are left for the system to follow, as a change of folder would.
std::string AbsolutePath(std::string_view path, std::string_view working_folder, PathStyle style);

// The path with every backslash turned into a slash.
std::string ToSlashes(std::string_view path);

// The one spelling of a full path's place, so that two spellings of one place compare equal:
// slashes, no "." or empty steps, and in Windows style no case.
std::string SamePlace(std::string_view full, PathStyle style);

// The name with its ASCII letters in lower case (other bytes as they are): names that differ
// only in the case of their letters give the same text.
std::string FoldedCase(std::string_view name);

}  // namespace varnoke
