// The platform of the machine the program runs on: files, folders and the shell. One header,
// one backend per system (posix/, win32/), chosen by the build.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace varnoke {

class NativePlatform : public Platform {
 public:
  PathStyle Style() const override;
  std::string CurrentDirectory() override;
  std::optional<std::string> ExistingFolder(const std::string& path) override;
  Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) override;
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override;
  std::string QuoteArgument(const std::string& argument) const override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override;
  std::optional<uint64_t> FreeSpace(const std::string& path) override;
  std::optional<FileIdentity> IdentityOf(const std::string& path) override;
  PlatformReason Explain(const std::string& path) override;
  std::string ScriptFileName(std::string_view bytes) const override;
  std::vector<std::string> MatchesIgnoringCase(const std::string& path) override;
  std::vector<std::string> FolderNames(const std::string& folder) override;

  // Whether a new file may be made without a name and linked in when complete, where the
  // system can (Linux). Off, it is made under a new name beside the target, as on a file
  // system that can't: the tests try both.
  bool UnnamedFiles = true;
};

// Why an operation failed, by the error number the system gave (errno; GetLastError() on
// Windows): the code it comes under, the system's own words for it and the number.
PlatformReason SystemReason(int64_t error);

// True when the path names an existing folder.
bool IsDirectory(const std::string& path);

// Starts a program by name without waiting for it: first the one beside the running program,
// then the one on the search path. False when neither could be started.
bool StartProgramDetached(const std::string& name);

}  // namespace varnoke
