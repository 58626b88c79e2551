// A platform with no operating system behind it: files and folders live in maps, commands are
// recorded, and outputs commit like the real ones (a new file that replaces the target only
// when complete). For unit tests that need no real disk, and for the fuzz targets, where a
// script must neither touch the machine nor run it out of memory.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace varnoke::testing {

class MemoryPlatform : public Platform {
 public:
  // start: the process's working folder (it and its parents exist).
  explicit MemoryPlatform(std::string start = "/work", PathStyle style = PathStyle::Posix);

  PathStyle Style() const override { return style_; }
  std::string CurrentDirectory() override { return start_; }
  std::optional<std::string> ExistingFolder(const std::string& path) override;
  Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) override;
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override;
  std::string QuoteArgument(const std::string& argument) const override;
  Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                       PlatformReason* why = nullptr) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override;
  std::optional<uint64_t> FreeSpace(const std::string&) override { return free_space; }
  std::optional<FileIdentity> IdentityOf(const std::string& path) override;
  PlatformReason Explain(const std::string& path) override;
  std::vector<std::string> MatchesIgnoringCase(const std::string& path) override;
  std::vector<std::string> FolderNames(const std::string& folder) override;

  // The one spelling of a full path: separators of the style, no "." or empty steps, ".."
  // climbed (never above the root).
  std::string Normal(const std::string& path) const;
  // Adds a file and the folders it needs; a relative path is taken against the start folder.
  void AddFile(const std::string& path, const std::string& bytes);
  // Adds a folder and its parents.
  void AddFolder(const std::string& path);
  // The bytes of a file, or nothing when there is none.
  std::optional<std::string> File(const std::string& path) const;

  struct Command {
    std::string Line;
    std::string Folder;
  };

  std::map<std::string, std::string> files;  // by normal full path
  std::set<std::string> folders;             // by normal full path
  // Each file's identity: a new number whenever a file is added or an output replaces it.
  std::map<std::string, uint64_t> serials;
  uint64_t next_serial = 1;
  std::set<std::string> read_only;  // files whose outputs are refused
  std::vector<Command> commands;    // every command run, in order
  std::string command_output;       // what each captured command writes
  int command_status = 0;           // the exit status every command gives
  // Every output together may hold this many bytes; writes beyond fail like a full disk.
  uint64_t output_budget = std::numeric_limits<uint64_t>::max();
  uint64_t output_used = 0;
  int open_outputs = 0;  // outputs created and not yet gone: their new files are still there
  std::optional<uint64_t> free_space;  // what FreeSpace says of every folder

  // A file whose reads fail like a bad sector: each read that takes in the byte at Offset
  // fails as an input/output error with Reason as the system's words, once Skip such reads
  // have gone through.
  struct ReadFault {
    uint64_t Offset = 0;
    std::string Reason;
    int Skip = 0;
  };
  std::map<std::string, ReadFault> read_faults;  // by normal full path
  // Makes the reads of a file (a relative path is taken against the start folder) fail.
  void AddReadFault(const std::string& path, uint64_t offset,
                    std::string reason = "Input/output error", int skip = 0);
  // One read of a file's bytes: a ReadAt, the reading side of a copy, or a whole-file read.
  struct Read {
    std::string Path;  // normal full path
    uint64_t Offset;
    uint64_t Length;
    bool Failed;  // by a read fault
  };
  std::vector<Read> reads;  // every read, in order
  // Logs a read of length bytes from offset of the file at normal and applies its fault: the
  // fault's reason when the read fails by it, else none. Reads from several threads at once
  // take their turns.
  PlatformReason TakeRead(const std::string& normal, uint64_t offset, uint64_t length);

 private:
  std::mutex read_lock_;  // over read_faults and reads while files are read
  std::string Full(const std::string& path) const;
  std::string Parent(const std::string& normal) const;

  std::string start_;
  PathStyle style_;
};

}  // namespace varnoke::testing

namespace varnoke::testing {

// A folder of a memory platform, used like TempDir: names inside it, files written and read.
class MemoryDir {
 public:
  // The folder path (a full path) is created on the platform.
  MemoryDir(MemoryPlatform& platform, std::string path)
      : platform_(platform), path_(std::move(path)) {
    platform_.AddFolder(path_);
  }

  const std::string& path() const { return path_; }
  // The full path of a name inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file (and the folders it needs) inside the folder.
  void Write(const std::string& name, const std::string& bytes) const {
    platform_.AddFile(*this / name, bytes);
  }
  // Reads a file inside the folder (empty when it does not exist).
  std::string Read(const std::string& name) const {
    return platform_.File(*this / name).value_or(std::string());
  }
  // True when the name exists inside the folder.
  bool Exists(const std::string& name) const {
    std::string full = platform_.Normal(*this / name);
    return platform_.files.count(full) != 0 || platform_.folders.count(full) != 0;
  }

 private:
  MemoryPlatform& platform_;
  std::string path_;
};

}  // namespace varnoke::testing
