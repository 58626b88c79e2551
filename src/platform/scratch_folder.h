// A folder of its own among the system's temporary files, for a dry run's outputs: made empty,
// used by nobody else, and removed with everything in it when the object goes.
#pragma once

#include <string>

#include "engine/platform.h"

namespace varnoke {

class ScratchFolder {
 public:
  // Makes the folder; Made() tells whether that worked.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  // The folder's full path (empty when it could not be made).
  const std::string& Path() const { return path_; }
  // Where it was made or tried, and why it could not be made.
  const std::string& Place() const { return place_; }
  const PlatformReason& Why() const { return why_; }

 private:
  std::string path_;
  std::string place_;
  PlatformReason why_;
};

}  // namespace varnoke
