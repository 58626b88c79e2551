// The running program's file, as the kernel names it in /proc.
#include <unistd.h>

#include <vector>

#include "platform/posix/constants.h"
#include "platform/posix/system_calls.h"

namespace varnoke {

std::string OwnProgramPath() {
  std::vector<char> self(kPathRoom + 1, '\0');
  ssize_t length = readlink("/proc/self/exe", self.data(), kPathRoom);
  if (length <= 0) return {};
  return std::string(self.data(), static_cast<size_t>(length));
}

}  // namespace varnoke
