// The page's platform: the files the user gave and the outputs of a run, in the page's memory
// (nothing reaches a disk; the page offers each output for saving). Paths are POSIX ones.
// Extern can't run in a browser: RunCommand refuses every command.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace varnoke::web {

// Bytes held in memory that is given back by free: an allocation that fails is told (the page
// refuses the file or fails the write), where a vector's would end the program.
class Bytes {
 public:
  Bytes() = default;
  ~Bytes();
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  // Room for at least size bytes; false when the memory can't be had (nothing changes).
  bool Reserve(uint64_t size);
  // Appends bytes (after Reserve, or growing); false when the memory can't be had.
  bool Append(const uint8_t* bytes, uint64_t length);
  // Makes the length size, the new bytes zero; false when the memory can't be had.
  bool Resize(uint64_t size);
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t capacity_ = 0;
};

class WebPlatform : public Platform {
 public:
  // The folder the user's files go into and relative paths start from.
  static constexpr const char* kStart = "/files";

  WebPlatform();

  PathStyle Style() const override { return PathStyle::Posix; }
  std::string CurrentDirectory() override { return kStart; }
  std::optional<std::string> ExistingFolder(const std::string& path) override;
  Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) override;
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override;
  std::string QuoteArgument(const std::string& argument) const override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override;
  std::optional<FileIdentity> IdentityOf(const std::string& path) override;
  PlatformReason Explain(const std::string& path) override;
  std::vector<std::string> MatchesIgnoringCase(const std::string& path) override;
  std::vector<std::string> FolderNames(const std::string& folder) override;

  // The one spelling of a full path: "/" between steps, no "." or empty steps, ".." climbed.
  static std::string Normal(const std::string& path);
  // A new file of size bytes (zero) at path (relative to the start folder), with the folders
  // it needs, replacing one there; the bytes to fill, or null when the memory can't be had.
  uint8_t* NewFile(const std::string& path, uint64_t size);
  // Forgets every file and folder but the start folder.
  void Clear();
  // The files and folders, by normal full path.
  const std::map<std::string, std::shared_ptr<const Bytes>>& Files() const { return files_; }
  const std::set<std::string>& Folders() const { return folders_; }
  // Told of each output put in place (its normal full path and bytes), as it is.
  std::function<void(const std::string& path, const Bytes& bytes)> on_commit;
  // Told of each command a script asked to run (refused).
  std::function<void(const std::string& command_line)> on_command;

  // Puts an output's bytes in place (OutputFile::Commit).
  void Put(const std::string& normal, std::shared_ptr<const Bytes> bytes);

 private:
  std::string Full(const std::string& path) const;
  static std::string Parent(const std::string& normal);
  void AddFolder(const std::string& normal);

  std::map<std::string, std::shared_ptr<const Bytes>> files_;
  std::map<std::string, uint64_t> serials_;
  uint64_t next_serial_ = 1;
  std::set<std::string> folders_;
};

}  // namespace varnoke::web
