// A platform that passes everything to another one and lets a test act at given moments of the
// outputs made through it: after each write, and when a commit begins (a stop that comes
// while the new file is flushed and put in place). Over the memory platform or the real disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace varnoke::testing {

class HookedPlatform : public Platform {
 public:
  explicit HookedPlatform(Platform& inner) : inner_(inner) {}

  PathStyle Style() const override { return inner_.Style(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::optional<std::string> ExistingFolder(const std::string& path) override {
    return inner_.ExistingFolder(path);
  }
  Status MakeDirectory(const std::string& path, PlatformReason* why) override {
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
                       PlatformReason* why) override {
    return inner_.ReadWholeFile(path, out, why);
  }
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    return inner_.OpenInput(path);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, uint64_t size,
                                           PlatformReason* why) override;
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

  // After each Write or CopyFrom of an output that went through: its path (as CreateOutput
  // got it) and how many bytes it holds now.
  std::function<void(const std::string& path, uint64_t written)> on_write;
  // When an output's Commit begins, before the other platform's commit runs.
  std::function<void(const std::string& path)> on_commit;

 private:
  Platform& inner_;
};

}  // namespace varnoke::testing
