/*
 * Builds the default whole-file read from OpenInput and one ReadAt of the full size.
 */
#include "engine/platform.h"

namespace varnoke {

Status Platform::ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                               PlatformReason* why) {
  out.clear();
  std::unique_ptr<InputFile> file = OpenInput(path);
  if (!file) return Status::Failed;
  out.resize(static_cast<size_t>(file->Size()));
  if (Failed(file->ReadAt(0, out))) {
    // A failed read may have filled part of out.
    out.clear();
    if (why != nullptr) *why = file->ReadError();
    return Status::Failed;
  }
  return Status::Ok;
}

}  // namespace varnoke
