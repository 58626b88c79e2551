// Files that have no name until they are complete: O_TMPFILE makes one, and linkat gives it a
// name through its entry in /proc/self/fd (with AT_EMPTY_PATH it would need a privilege).
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

namespace varnoke {

bool CanLinkOpenFiles() {
  static const bool can = access("/proc/self/fd", F_OK) == 0;
  return can;
}

UniqueFd OpenUnnamedFile(const std::string& folder, mode_t mode) {
  return UniqueFd(open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode));
}

bool LinkOpenFile(int fd, const std::string& path) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace varnoke
