// The platform half of the Host: files, folders, the working directory and the shell.
// One header, one backend per platform (posix/, win32/), chosen by the build.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/host.h"

namespace varnoke {

// Implements the platform services of the Host once; front ends add output and prompts.
class PlatformHost : public Host {
 public:
  PathStyle Style() const override;
  std::string CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override;
  void RunCommand(const std::string& command_line) override;
  std::string QuoteArgument(const std::string& argument) const override;
  bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
};

// True when the path names an existing folder.
bool IsDirectory(const std::string& path);

// Starts a program by name without waiting for it: first the one beside the running program,
// then the one on the search path. Failures are silent.
void StartProgramDetached(const std::string& name);

}  // namespace varnoke
