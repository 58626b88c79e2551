// The rename that never replaces a file (Linux 3.15 and later; some file systems refuse it with
// EINVAL, and an older kernel lacks it: ENOSYS).
#include <fcntl.h>
#include <stdio.h>

#include "platform/posix/system_calls.h"

namespace varnoke {

bool RenameNoReplace(const std::string& from, const std::string& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace varnoke
