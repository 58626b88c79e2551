// A platform over another one that remembers what a run put in place: the last file an output
// was committed to, and the last of them that is a placement report (Report.txt), for the
// window's Open Output Folder and Open Report. Outputs are committed on the batch thread; the
// window thread asks.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/forwarding_platform.h"
#include "engine/platform.h"

namespace varnoke::gui {

class TrackingPlatform : public ForwardingPlatform {
 public:
  explicit TrackingPlatform(Platform& inner) : ForwardingPlatform(inner) {}

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override;

  // The full path of the last file put in place since the last Forget, and of the last
  // Report.txt; nothing when there was none.
  std::optional<std::string> LastWritten() const;
  std::optional<std::string> LastReport() const;
  // A new run begins: nothing written yet.
  void Forget();

  // Called by an output of this platform once it is in place.
  void Committed(const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> last_written_;
  std::optional<std::string> last_report_;
};

// The folder part of a full path ("/a/b.txt" gives "/a", "/b.txt" gives "/", "C:\x" gives
// "C:\"); the path itself when it has no folder part.
std::string FolderOf(const std::string& path, PathStyle style);

}  // namespace varnoke::gui
