#include "platform/scratch_folder.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/constants.h"

namespace varnoke {
namespace {

// The folder for temporary files: TMPDIR, else /var/tmp (kept on disk where /tmp may be held
// in memory, and a dry run's outputs may be images of gigabytes), else /tmp.
std::string TemporaryPlace() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  struct stat st;
  if (stat("/var/tmp", &st) == 0 && S_ISDIR(st.st_mode) && access("/var/tmp", W_OK) == 0) {
    return "/var/tmp";
  }
  return "/tmp";
}

int RemoveEntry(const char* path, const struct stat* /*st*/, int /*flag*/, struct FTW* /*ftw*/) {
  // On after a failure too: what can be removed goes.
  [[maybe_unused]] int removed = std::remove(path);
  return 0;
}

}  // namespace

ScratchFolder::ScratchFolder() : place_(TemporaryPlace()) {
  std::string pattern = place_;
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/";
  pattern += kScratchName;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    int error = errno;
    why_ = ReasonOf(ReasonCode::System, std::strerror(error), error);
    return;
  }
  path_ = name.data();
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  // Depth first, links not followed: only what lies inside the folder goes.
  [[maybe_unused]] int done =
      nftw(path_.c_str(), RemoveEntry, kScratchRemoveDepth, FTW_DEPTH | FTW_PHYS);
}

}  // namespace varnoke
