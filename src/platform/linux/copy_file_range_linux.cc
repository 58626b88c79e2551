// The kernel's copy between two files (Linux 4.5 and later; a file system that can't copies
// nothing, or fails, and the caller goes through memory).
#include <unistd.h>

#include "platform/posix/system_calls.h"

namespace varnoke {

ssize_t CopyFileRange(int in, uint64_t& in_offset, int out, size_t length) {
  loff_t at = static_cast<loff_t>(in_offset);
  ssize_t done = copy_file_range(in, &at, out, nullptr, length, 0);
  in_offset = static_cast<uint64_t>(at);
  return done;
}

}  // namespace varnoke
