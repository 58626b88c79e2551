// The running program's file, as the kernel names it in /proc.
#include <limits.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/system_calls.h"

namespace varnoke {

std::string OwnProgramPath() {
  std::vector<char> self(PATH_MAX + 1, '\0');
  ssize_t length = readlink("/proc/self/exe", self.data(), PATH_MAX);
  if (length <= 0) return {};
  return std::string(self.data(), static_cast<size_t>(length));
}

}  // namespace varnoke
