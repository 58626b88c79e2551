// pipe2 sets close-on-exec as it makes the pipe, with no moment in between.
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

namespace varnoke {

bool MakePipe(UniqueFd& read_end, UniqueFd& write_end) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

}  // namespace varnoke
