/*
 * Wraps each output that the inner platform creates so that a successful commit is noted.
 * CreateOutput hands back a TrackedOutput, which passes writes, copies and read-backs straight on;
 * its Commit calls Committed, which stores the path under the mutex, where LastWritten and
 * LastReport read it. Forget clears both paths. FolderOf stands apart and only cuts up a path
 * string.
 */
#include "gui/tracking_platform.h"

#include "engine/paths.h"
#include "engine/placement/report.h"

namespace varnoke::gui {

namespace {

class TrackedOutput : public OutputFile {
 public:
  TrackedOutput(TrackingPlatform& platform, std::unique_ptr<OutputFile> inner, std::string path)
      : platform_(platform), inner_(std::move(inner)), path_(std::move(path)) {}
  Status Write(std::span<const uint8_t> bytes) override { return inner_->Write(bytes); }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    return inner_->CopyFrom(source, offset, length);
  }
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    return inner_->ReadBack(offset, out);
  }
  Status Commit() override {
    Status status = inner_->Commit();
    // A failed commit leaves the remembered paths as they were; an output dropped without Commit
    // is not recorded.
    if (!Failed(status)) platform_.Committed(path_);
    return status;
  }

 private:
  // A plain reference: the platform must outlive the outputs it created.
  TrackingPlatform& platform_;
  std::unique_ptr<OutputFile> inner_;
  std::string path_;
};

// The last step of a full path.
std::string_view NameOf(std::string_view path, PathStyle style) {
  // The colon counts on Windows, so "C:Report.txt" gives "Report.txt".
  size_t separator = path.find_last_of(style == PathStyle::Windows ? "\\/:" : "/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::unique_ptr<OutputFile> TrackingPlatform::CreateOutput(const std::string& path, uint64_t size,
                                                           PlatformReason* why) {
  std::unique_ptr<OutputFile> made = inner().CreateOutput(path, size, why);
  if (!made) return nullptr;
  return std::make_unique<TrackedOutput>(*this, std::move(made), path);
}

void TrackingPlatform::Committed(const std::string& path) {
  std::string_view name = NameOf(path, Style());
  // The report's name as the engine writes it; another capitalisation names it on Windows.
  bool report = Style() == PathStyle::Windows ? FoldedCase(name) == FoldedCase(kReportFileName)
                                              : name == kReportFileName;
  std::lock_guard<std::mutex> lock(mutex_);
  last_written_ = path;
  // A later output of another name moves last_written_ on but leaves the report's path.
  if (report) last_report_ = path;
}

std::optional<std::string> TrackingPlatform::LastWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_written_;
}

std::optional<std::string> TrackingPlatform::LastReport() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_report_;
}

void TrackingPlatform::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  last_written_.reset();
  last_report_.reset();
}

std::string FolderOf(const std::string& path, PathStyle style) {
  bool windows = style == PathStyle::Windows;
  size_t separator = path.find_last_of(windows ? "\\/" : "/");
  if (separator == std::string::npos) {
    // "C:name": the drive's folder.
    if (windows && path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return path;
  }
  // A root keeps its separator: "/", "C:\".
  bool root = separator == 0 || (windows && separator == 2 && path[1] == ':');
  // For "C:\x" the separator is at 2, so three characters stay, "C:\"; for "C:\a\b" it is at 4,
  // which leaves "C:\a".
  return path.substr(0, root ? separator + 1 : separator);
}

}  // namespace varnoke::gui
