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

#include "engine/platform.h"

namespace varnoke::gui {

class TrackingPlatform : public Platform {
 public:
  explicit TrackingPlatform(Platform& inner) : inner_(inner) {}

  PathStyle Style() const override { return inner_.Style(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::optional<std::string> ExistingFolder(const std::string& path) override {
    return inner_.ExistingFolder(path);
  }
  Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) override {
    return inner_.MakeDirectory(path, why);
  }
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override {
    return inner_.RunCommand(command_line, folder, capture, control);
  }
  std::string QuoteArgument(const std::string& argument) const override {
    return inner_.QuoteArgument(argument);
  }
  Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                       PlatformReason* why = nullptr) override {
    return inner_.ReadWholeFile(path, out, why);
  }
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    return inner_.OpenInput(path);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override;
  std::optional<uint64_t> FreeSpace(const std::string& path) override {
    return inner_.FreeSpace(path);
  }
  std::optional<FileIdentity> IdentityOf(const std::string& path) override {
    return inner_.IdentityOf(path);
  }
  PlatformReason Explain(const std::string& path) override { return inner_.Explain(path); }
  std::vector<std::string> MatchesIgnoringCase(const std::string& path) override {
    return inner_.MatchesIgnoringCase(path);
  }
  std::vector<std::string> FolderNames(const std::string& folder) override {
    return inner_.FolderNames(folder);
  }
  std::string ScriptFileName(std::string_view bytes) const override {
    return inner_.ScriptFileName(bytes);
  }

  // The full path of the last file put in place since the last Forget, and of the last
  // Report.txt; nothing when there was none.
  std::optional<std::string> LastWritten() const;
  std::optional<std::string> LastReport() const;
  // A new run begins: nothing written yet.
  void Forget();

  // Called by an output of this platform once it is in place.
  void Committed(const std::string& path);

 private:
  Platform& inner_;
  mutable std::mutex mutex_;
  std::optional<std::string> last_written_;
  std::optional<std::string> last_report_;
};

// The folder part of a full path ("/a/b.txt" gives "/a", "/b.txt" gives "/", "C:\x" gives
// "C:\"); the path itself when it has no folder part.
std::string FolderOf(const std::string& path, PathStyle style);

}  // namespace varnoke::gui
