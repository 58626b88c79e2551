// The platform: files, folders and commands. The engine hands it full paths only: every
// relative path has been taken against the engine's own working folder first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/status.h"

namespace varnoke {

// How paths are spelt: Windows (drive letters, backslash) or POSIX (slash only).
enum class PathStyle { Windows, Posix };

// Which file a path names: equal for two names of one file, different for a file that
// replaced another under the same name.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What stands at a path, or why an operation on a file or folder failed: a code that the
// engine words through its catalogue, and the system's own text where it gave one.
enum class ReasonCode : uint8_t {
  None,              // nothing went wrong (for a read: the file ended early, so it changed)
  NoSuchFile,        // nothing stands at the path, or a folder on its way is missing
  Folder,            // a folder stands there
  NotRegular,        // a file that is not a regular one: Kind says which
  Unreadable,        // a regular file that can't be opened for reading (SystemText says why)
  Empty,             // a regular file of no bytes
  RegularFile,       // a regular file of Size bytes (nothing wrong with it)
  WriteProtected,    // a file that must not be replaced: it is write-protected
  LinkLoop,          // symbolic links that loop, or go on too long
  UnfollowableLink,  // a link that can't be followed
  HeldElsewhere,     // another program has the file open and won't let it be replaced
  Permission,        // the system refused access
  IoError,           // the device failed to read or write
  DiskFull,          // no room is left on the file system
  System,            // any other failure of the system: SystemText (or SystemCode) says it
};

// Which kind of file stands at a path that holds no regular file (ReasonCode::NotRegular).
enum class FileKind : uint8_t {
  Special,
  Folder,
  Fifo,
  CharacterDevice,
  BlockDevice,
  Socket,
  Device,
};

struct PlatformReason {
  ReasonCode Code = ReasonCode::None;
  FileKind Kind = FileKind::Special;  // for NotRegular
  uint64_t Size = 0;                  // for RegularFile
  int64_t SystemCode = 0;             // the system's error number, when it gave one
  std::string SystemText;             // the system's own words for it, when it has them
  bool operator==(const PlatformReason&) const = default;
};

// A reason made of a code alone, or of a code and the system's words.
inline PlatformReason ReasonOf(ReasonCode code, std::string system_text = {},
                               int64_t system_code = 0) {
  PlatformReason reason;
  reason.Code = code;
  reason.SystemText = std::move(system_text);
  reason.SystemCode = system_code;
  return reason;
}

// A file opened for reading; stays valid (same data) while the object lives.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Length of the file in bytes.
  virtual uint64_t Size() const = 0;
  // Reads exactly out.size() bytes from offset; Failed on a read error or a short file. Several
  // threads may read one file at once.
  virtual Status ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
  // Why the last read of the file failed (a ReadAt, or the reading side of a CopyFrom from
  // it); ReasonCode::None when that read went through, or failed because the file ended early
  // (it is shorter than it was: it changed).
  virtual PlatformReason ReadError() const { return {}; }
  // True while the file on disk still holds the data it held when it was opened.
  virtual bool Unchanged() = 0;
  // The identity of the opened file.
  virtual FileIdentity Identity() const = 0;
};

// A file being written: the bytes go to a new file, which takes the target's place only on
// Commit; until then nothing of it is seen at the target. Destroying an uncommitted output
// removes its new file and nothing else (never a file another program put at the target).
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends bytes; Failed on a write error.
  virtual Status Write(std::span<const uint8_t> bytes) = 0;
  // Appends length bytes of source from offset (the platform may let the kernel copy them).
  // Failed on a write error, or on a read error of source, whose ReadError then says why.
  virtual Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) = 0;
  // Reads back exactly out.size() bytes written so far, from offset. Failed on a read error,
  // past what was written, or for an output that can't be read back (the default).
  virtual Status ReadBack(uint64_t /*offset*/, std::span<uint8_t> /*out*/) {
    return Status::Failed;
  }
  // Flushes, closes and puts the new file at the target at once, replacing the file there (also
  // one another program put there meanwhile: the last to commit wins). Failed (target
  // untouched) on any error.
  virtual Status Commit() = 0;
};

// The size of an output that is not known before it is written.
inline constexpr uint64_t kUnknownOutputSize = UINT64_MAX;

// Receives what a command writes to its standard output and error, as it comes.
using CommandOutputSink = std::function<void(std::string_view text)>;

// What a front end that captures a command's output also gives it while it runs: lines typed for
// its standard input, and the user's stop. The platform asks both every few tens of
// milliseconds while the command runs, on the thread that runs it.
class CommandControl {
 public:
  virtual ~CommandControl() = default;
  // The command has started; Ended comes once it has ended (its streams closed).
  virtual void Started() {}
  virtual void Ended() {}
  // Appends to input what the user typed for the command since the last call. True once the
  // user has ended the input: the command's standard input is then closed (it reads the end).
  virtual bool TakeInput(std::string& input) = 0;
  // True once the user has asked to stop: the command and every program it started are ended,
  // after a short grace in which they may end by themselves.
  virtual bool StopRequested() = 0;
};

// RunCommand's result for a command ended because the user asked to stop.
inline constexpr int kCommandStopped = -2;

class Platform {
 public:
  virtual ~Platform() = default;

  // The path style of this platform.
  virtual PathStyle Style() const = 0;
  // The process's working folder as a full path; an engine reads it once, when it starts.
  virtual std::string CurrentDirectory() = 0;
  // The full path of an existing folder as the system spells it (links resolved, as a change
  // into it would give), or nothing when there is no such folder.
  virtual std::optional<std::string> ExistingFolder(const std::string& path) = 0;
  // Creates one folder (its parent must exist). Ok when the folder is there afterwards (made
  // now, or there before); Failed when it can't be made, and why (when given) says why.
  virtual Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) = 0;
  // Runs a command line through the system command interpreter in folder and waits for it:
  // its exit status, or -1 when it could not be started. With capture, the command's standard
  // output and error go to it and its standard input is empty, or, with control, what the user
  // types (see CommandControl; kCommandStopped when the user stopped it); without capture, it
  // shares the program's standard streams and control is not used.
  virtual int RunCommand(const std::string& command_line, const std::string& folder,
                         const CommandOutputSink* capture, CommandControl* control = nullptr) = 0;
  // The argument as the command interpreter reads it back as one word: quoted where it holds
  // blanks or characters the interpreter would take specially, else unchanged.
  virtual std::string QuoteArgument(const std::string& argument) const = 0;
  // Reads a whole file; Failed when it cannot be opened or read. why, when given, then holds
  // the reason for a read that failed; it stays ReasonCode::None when the file can't be opened.
  // By default through OpenInput.
  virtual Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                               PlatformReason* why = nullptr);
  // Opens a file for reading; null when it cannot be opened.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
  // Starts writing a file (see OutputFile); null when the new file cannot be created or the
  // target must not be replaced (not a regular file, write-protected, links that loop): why
  // (when given) then says why. size is how many bytes will be written, when that is known (a
  // backend may choose by it how to make the new file).
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                                   uint64_t size = kUnknownOutputSize,
                                                   PlatformReason* why = nullptr) = 0;
  // The bytes a new file at path may take: what the file system of its folder has free for
  // this program (a link at path followed), or nothing when the system can't tell.
  virtual std::optional<uint64_t> FreeSpace(const std::string& /*path*/) { return std::nullopt; }
  // The identity of the file a path names now (links followed), or nothing when it names none.
  virtual std::optional<FileIdentity> IdentityOf(const std::string& path) = 0;
  // What stands at path, for telling the user why it can't be read as a file: no such file,
  // a folder, a file that is not a regular one, one that can't be opened for reading, an empty
  // file, a regular file of its size, or the system's reason when it can't tell.
  virtual PlatformReason Explain(const std::string& path) = 0;
  // The existing files and folders whose full path is path's when the case of letters is not
  // told apart (path itself left out), in no order: on a system whose names are case-sensitive, the
  // names a script written for Windows may mean. Empty on a system that tells no case apart (it
  // finds them itself) or when there is none.
  virtual std::vector<std::string> MatchesIgnoringCase(const std::string&) { return {}; }
  // The names of a folder's entries, on a system whose names are case-sensitive (for finding
  // one whose capitals differ); empty on a system that finds names whatever their case.
  virtual std::vector<std::string> FolderNames(const std::string&) { return {}; }
  // A file name as a script wrote it (bytes) in the engine's UTF-8: how this system reads a
  // name that is not UTF-8. Unchanged unless the system says otherwise.
  virtual std::string ScriptFileName(std::string_view bytes) const { return std::string(bytes); }
};

}  // namespace varnoke
