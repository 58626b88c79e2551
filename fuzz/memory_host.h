// A host with no operating system behind it, for the fuzz targets: files live in a map,
// commands are only counted, prompts cancel and outputs are capped, so a fuzzed script can
// neither touch the machine nor run it out of memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/host.h"

namespace varnoke::fuzzing {

class MemoryHost : public Host {
 public:
  // Every output file together may hold this many bytes; writes beyond fail like a full disk.
  static constexpr uint64_t kOutputBudget = uint64_t{16} << 20;

  void WriteOutput(std::string_view text) override;
  void WaitForKey() override {}
  std::optional<std::string> BrowseForFolder(const std::string& prompt) override;
  std::optional<std::string> FileDialog(const std::string& title,
                                        const std::vector<FileFilter>& filter) override;
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }

  PathStyle Style() const override { return PathStyle::Posix; }
  std::string CurrentDirectory() override { return cwd_; }
  bool ChangeDirectory(const std::string& path) override;
  bool MakeDirectory(const std::string&) override { return true; }
  void RunCommand(const std::string&) override { ++commands_run; }
  std::string QuoteArgument(const std::string& argument) const override { return argument; }
  bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;

  // Adds a file; a relative path is taken against the starting folder.
  void AddFile(const std::string& path, std::vector<uint8_t> bytes);
  // The full path of path against the current folder.
  std::string Absolute(const std::string& path) const;

  std::map<std::string, std::vector<uint8_t>> files;
  uint64_t output_used = 0;
  size_t output_chars = 0;
  int commands_run = 0;

 private:
  std::string cwd_ = "/fuzz";
};

}  // namespace varnoke::fuzzing
