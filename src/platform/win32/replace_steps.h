// The steps by which an output replaces its target on Windows, for the tests: a hook sees each
// step before it is taken (the target's name must hold a whole file between any two) and can
// make it fail, as a system or a file system that lacks it would.
#pragma once

#include <functional>

namespace varnoke {

enum class ReplaceStep {
  PosixRename,  // the rename that replaces a file still open (Windows 10 and later, NTFS)
  Rename,       // the plain rename over the target
  SecondName,   // the hard link that keeps the old file for this program's own open handles
};

// Called before each step; false fails it as unsupported. Empty: every step is taken.
void SetReplaceStepHook(std::function<bool(ReplaceStep)> hook);

}  // namespace varnoke
