// The Host: everything the engine asks of its front end and its platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnoke {

// How paths are spelt: Windows (drive letters, backslash) or POSIX (slash only).
enum class PathStyle { Windows, Posix };

// One pair of an open-file dialog's filter: the text shown and the pattern.
struct FileFilter {
  std::string Display;
  std::string Pattern;
};

// A file opened for reading; stays valid (same data) while the object lives.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Length of the file in bytes.
  virtual uint64_t Size() const = 0;
  // Reads exactly out.size() bytes from offset; false on a read error or a short file.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
  // True while the file on disk still holds the data it held when it was opened.
  virtual bool Unchanged() = 0;
};

// A file being written: the bytes go to a new file beside the target, which replaces the
// target only on Commit. Destroying an uncommitted output removes the new file.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends bytes; false on a write error.
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Appends length bytes of source from offset (the platform may let the kernel copy them).
  virtual bool CopyFrom(InputFile& source, uint64_t offset, uint64_t length) = 0;
  // Flushes, closes and renames over the target; false (target untouched) on any error.
  virtual bool Commit() = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // --- Front end ---
  // Writes text exactly as given (the engine's OutputLine has added the line feed).
  virtual void WriteOutput(std::string_view text) = 0;
  // Waits for one key press (or one byte of a non-interactive input).
  virtual void WaitForKey() = 0;
  // Shows the folder browser; the full path of an existing folder, or nothing on cancel.
  virtual std::optional<std::string> BrowseForFolder(const std::string& prompt) = 0;
  // Shows the open-file dialog; the full path of the chosen file, or nothing on cancel.
  virtual std::optional<std::string> FileDialog(const std::string& title,
                                                const std::vector<FileFilter>& filter) = 0;
  // Asks a question with OK and Cancel; true for OK.
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;

  // --- Platform ---
  // The path style of this platform.
  virtual PathStyle Style() const = 0;
  // The process working directory as a full path.
  virtual std::string CurrentDirectory() = 0;
  // Changes the process working directory; false on failure.
  virtual bool ChangeDirectory(const std::string& path) = 0;
  // Creates one folder (its parent must exist); false on failure.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // Runs a command line through the system command interpreter and waits for it.
  virtual void RunCommand(const std::string& command_line) = 0;
  // The argument as the command interpreter reads it back as one word: quoted where it holds
  // blanks or characters the interpreter would take specially, else unchanged.
  virtual std::string QuoteArgument(const std::string& argument) const = 0;
  // Reads a whole file; false when it cannot be opened or read.
  virtual bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) = 0;
  // Opens a file for reading; null when it cannot be opened.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
  // Starts writing a file (see OutputFile); null when the new file cannot be created.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;
};

}  // namespace varnoke
