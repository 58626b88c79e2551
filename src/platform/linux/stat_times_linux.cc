// A file's times to the nanosecond: st_mtim and st_ctim (other systems spell them otherwise).
#include "platform/posix/system_calls.h"

namespace varnoke {

struct timespec ModificationTime(const struct stat& st) {
  return st.st_mtim;
}

struct timespec ChangeTime(const struct stat& st) {
  return st.st_ctim;
}

}  // namespace varnoke
