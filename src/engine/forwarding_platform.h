// A platform that passes every call to another one: the base of platforms that watch or change
// a few calls of another (what a run puts in place, a test's hooks) and leave the rest alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform.h"

namespace varnoke {

// Each override hands its arguments to inner_ and returns the answer as it came, so a derived
// class overrides just the calls it cares about and reaches the wrapped platform through inner().
// Calls that the wrapped platform makes on itself don't come back through the derived class.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  PathStyle Style() const override { return inner_.Style(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::optional<std::string> ExistingFolder(const std::string& path) override {
    return inner_.ExistingFolder(path);
  }
  // The default is repeated because default arguments follow the static type of the call, not the
  // override that runs.
  Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) override {
    return inner_.MakeDirectory(path, why);
  }
  // Both capture and control go on as the same pointers, null included.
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
  // The output object is the wrapped platform's own, so what is later written or committed through
  // it does not pass here; a derived class that wants to see that has to wrap the returned object.
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override {
    return inner_.CreateOutput(path, size, why);
  }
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

 protected:
  Platform& inner() { return inner_; }

 private:
  // Not owned: the wrapped platform must outlive this object.
  Platform& inner_;
};

}  // namespace varnoke
