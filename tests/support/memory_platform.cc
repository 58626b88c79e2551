/*
 * Keeps a whole file system in maps and sets keyed by normalized absolute paths, so every lookup
 * goes through Full before it touches files, folders or serials. Inputs work on a copy of the
 * bytes taken at opening, and outputs gather bytes of their own that reach files at Commit. Reads
 * through ReadAt and ReadWholeFile pass TakeRead, which logs them and applies planned faults.
 * Writes draw on one byte budget shared by the platform's outputs. Each file that is added or
 * committed gets a fresh serial, which serves as its identity.
 */
#include "support/memory_platform.h"

#include <algorithm>
#include <cstring>

#include "engine/paths.h"

namespace varnoke::testing {
namespace {

// An opened file: the bytes it held when it was opened.
class MemoryInput : public InputFile {
 public:
  MemoryInput(MemoryPlatform& platform, std::string path, std::string bytes, uint64_t serial)
      : platform_(platform), path_(std::move(path)), bytes_(std::move(bytes)), serial_(serial) {}
  uint64_t Size() const override { return bytes_.size(); }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    // Asked before the range check, so a read past the end is logged too. The outcome is kept in a
    // local because fault is moved away under the lock.
    PlatformReason fault = platform_.TakeRead(path_, offset, out.size());
    bool failed = fault.Code != ReasonCode::None;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // A read without a fault stores an empty reason, which clears the one left by an earlier
      // read.
      read_error_ = std::move(fault);
    }
    if (failed) return Status::Failed;
    // Testing offset first keeps the subtraction from wrapping. With 10 bytes held, a read of 4 at
    // offset 8 fails because 4 > 2; there are no short reads.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return Status::Failed;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return Status::Ok;
  }
  PlatformReason ReadError() const override {
    std::lock_guard<std::mutex> hold(lock_);
    return read_error_;
  }
  // True by construction: replacing the file in the platform does not reach the copy held here,
  // and serial_ also stays that of the opened version.
  bool Unchanged() override { return true; }
  FileIdentity Identity() const override { return {0, serial_}; }

 private:
  MemoryPlatform& platform_;
  std::string path_;
  std::string bytes_;
  uint64_t serial_;
  mutable std::mutex lock_;  // over read_error_: several threads may read at once
  PlatformReason read_error_;
};

// Collects bytes privately until Commit. Destroying it without a commit leaves an earlier file at
// the same path as it was, and lowers open_outputs, so a test can tell whether outputs are still
// alive.
class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryPlatform& platform, std::string path)
      : platform_(platform), path_(std::move(path)) {
    ++platform_.open_outputs;
  }
  ~MemoryOutput() override { --platform_.open_outputs; }
  Status Write(std::span<const uint8_t> bytes) override {
    if (!Reserve(bytes.size())) return Status::Failed;
    data_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Status::Ok;
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (!Reserve(length)) return Status::Failed;
    size_t start = data_.size();
    data_.resize(start + static_cast<size_t>(length));
    // The pointer is taken after the resize, which may move the buffer. The source writes straight
    // into the new tail, so its planned faults and range check decide the result.
    return source.ReadAt(offset,
                         std::span<uint8_t>(reinterpret_cast<uint8_t*>(data_.data()) + start,
                                            static_cast<size_t>(length)));
  }
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    if (failed_ || offset > data_.size() || out.size() > data_.size() - offset) {
      return Status::Failed;
    }
    if (!out.empty()) std::memcpy(out.data(), data_.data() + offset, out.size());
    return Status::Ok;
  }
  Status Commit() override {
    if (failed_) return Status::Failed;
    platform_.files[path_] = std::move(data_);
    // A new serial even when the path existed before, so a replaced file has a different identity.
    platform_.serials[path_] = platform_.next_serial++;
    return Status::Ok;
  }

 private:
  // Charges the budget before any byte is stored. Comparing with what is left avoids a sum that
  // could overflow: with a budget of 10 and 8 used, 4 is refused since 4 > 2. A refusal is sticky,
  // so a later write of 1 byte, ReadBack and Commit fail as well. Destroying an output gives
  // nothing back.
  bool Reserve(uint64_t length) {
    if (failed_ || length > platform_.output_budget - platform_.output_used) {
      failed_ = true;
      return false;
    }
    platform_.output_used += length;
    return true;
  }

  MemoryPlatform& platform_;
  std::string path_;
  std::string data_;
  bool failed_ = false;
};

}  // namespace

MemoryPlatform::MemoryPlatform(std::string start, PathStyle style)
    : start_(std::move(start)), style_(style) {
  // Must come before AddFolder, which resolves its path against start_. Normal takes the first
  // characters for the root, so start has to be absolute already.
  start_ = Normal(start_);
  AddFolder(start_);
}

std::string MemoryPlatform::Full(const std::string& path) const {
  return Normal(AbsolutePath(path, start_, style_));
}

// Gives one spelling per path, so that map keys can be compared as plain strings. It expects an
// absolute path and works on text alone. In Windows style "C:/a/../b" becomes "C:\a\..\b", the
// root is "C:\", "a" is pushed and popped again, and the result is "C:\b".
std::string MemoryPlatform::Normal(const std::string& path) const {
  char separator = style_ == PathStyle::Windows ? '\\' : '/';
  std::string text = path;
  for (char& c : text) {
    if (IsSeparator(c)) c = separator;
  }
  // The root: "/", a drive "C:\", or a share "\\server\share\".
  std::string root(1, separator);
  size_t rest = 1;
  if (style_ == PathStyle::Windows && text.size() >= 2 && text[1] == ':') {
    root = text.substr(0, 2) + separator;
    rest = 3;
  } else if (style_ == PathStyle::Windows && text.size() >= 2 && text[0] == separator &&
             text[1] == separator) {
    size_t server_end = text.find(separator, 2);
    size_t share_end =
        server_end == std::string::npos ? std::string::npos : text.find(separator, server_end + 1);
    root = (share_end == std::string::npos ? text : text.substr(0, share_end)) + separator;
    rest = root.size();
  }
  std::vector<std::string> steps;
  // A bare root such as "C:" is shorter than rest, and the clamp keeps substr within the text; the
  // loop then sees one empty step and ends.
  size_t start = std::min(rest, text.size());
  while (start <= text.size()) {
    size_t end = std::min(text.find(separator, start), text.size());
    std::string step = text.substr(start, end - start);
    if (step == "..") {
      // A ".." at the root is dropped, so "/../a" gives "/a".
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string full = root;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) full.push_back(separator);
    full += steps[i];
  }
  return full;
}

std::string MemoryPlatform::Parent(const std::string& normal) const {
  char separator = style_ == PathStyle::Windows ? '\\' : '/';
  size_t last = normal.rfind(separator);
  if (last == std::string::npos || last + 1 == normal.size()) return normal;  // a root
  std::string parent = normal.substr(0, last);
  // Cutting at the separator would strip a root of its own: "/a" leaves "" and "C:\a" leaves "C:",
  // so it is put back to match the keys Normal makes.
  if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) parent.push_back(separator);
  return parent;
}

std::optional<std::string> MemoryPlatform::ExistingFolder(const std::string& path) {
  std::string normal = Full(path);
  if (folders.count(normal) == 0) return std::nullopt;
  return normal;
}

// Makes one level and needs the parent to exist, unlike AddFolder. A folder that is already there
// counts as success.
Status MemoryPlatform::MakeDirectory(const std::string& path, PlatformReason* why) {
  std::string normal = Full(path);
  if (folders.count(normal) != 0) return Status::Ok;
  // What a POSIX system says.
  if (files.count(normal) != 0) {
    if (why != nullptr) *why = ReasonOf(ReasonCode::System, "File exists");
    return Status::Failed;
  }
  if (folders.count(Parent(normal)) == 0) {
    if (why != nullptr) *why = ReasonOf(ReasonCode::NoSuchFile, "No such file or directory");
    return Status::Failed;
  }
  folders.insert(normal);
  return Status::Ok;
}

// Starts no process: it records the call, hands command_output to the sink in a single piece and
// returns the preset status.
int MemoryPlatform::RunCommand(const std::string& command_line, const std::string& folder,
                               const CommandOutputSink* capture, CommandControl* /*control*/) {
  commands.push_back({command_line, folder});
  if (capture != nullptr && !command_output.empty()) (*capture)(command_output);
  return command_status;
}

// Compares whole paths, so a difference in a parent folder's case counts too: "/W/a" is found for
// "/w/A". Files come before folders in the result.
std::vector<std::string> MemoryPlatform::MatchesIgnoringCase(const std::string& path) {
  if (style_ == PathStyle::Windows) return {};
  std::string full = Full(path);
  std::string wanted = FoldedCase(full);
  std::vector<std::string> found;
  // The path as written is no match of its own.
  for (const auto& [name, bytes] : files) {
    if (name != full && FoldedCase(name) == wanted) found.push_back(name);
  }
  for (const std::string& name : folders) {
    if (name != full && FoldedCase(name) == wanted) found.push_back(name);
  }
  return found;
}

std::vector<std::string> MemoryPlatform::FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (style_ == PathStyle::Windows) return names;
  std::string normal = Full(folder);
  auto take = [&](const std::string& name) {
    // Keeps direct children. The first test is needed for the root, which is its own parent and
    // would otherwise list itself under an empty name.
    if (name != normal && Parent(name) == normal) names.push_back(name.substr(name.rfind('/') + 1));
  };
  for (const auto& [name, bytes] : files) take(name);
  for (const std::string& name : folders) take(name);
  return names;
}

// Reports what the maps hold, without looking at planned read faults or read_only. An empty file
// gets a code of its own instead of a size of 0.
PlatformReason MemoryPlatform::Explain(const std::string& path) {
  std::string normal = Full(path);
  if (folders.count(normal) != 0) return ReasonOf(ReasonCode::Folder);
  auto found = files.find(normal);
  if (found == files.end()) return ReasonOf(ReasonCode::NoSuchFile);
  if (found->second.empty()) return ReasonOf(ReasonCode::Empty);
  PlatformReason file = ReasonOf(ReasonCode::RegularFile);
  file.Size = found->second.size();
  return file;
}

std::string MemoryPlatform::QuoteArgument(const std::string& argument) const {
  return "'" + argument + "'";
}

// Counts as one read from 0 to the file's size, so a fault planned at any offset inside the file
// can stop it. On failure out is left empty; why is filled for a planned fault but not for a
// missing file.
Status MemoryPlatform::ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                                     PlatformReason* why) {
  out.clear();
  auto found = files.find(Full(path));
  if (found == files.end()) return Status::Failed;
  PlatformReason fault = TakeRead(found->first, 0, found->second.size());
  if (fault.Code != ReasonCode::None) {
    if (why != nullptr) *why = fault;
    return Status::Failed;
  }
  out.assign(found->second.begin(), found->second.end());
  return Status::Ok;
}

std::unique_ptr<InputFile> MemoryPlatform::OpenInput(const std::string& path) {
  auto found = files.find(Full(path));
  if (found == files.end()) return nullptr;
  return std::make_unique<MemoryInput>(*this, found->first, found->second, serials[found->first]);
}

void MemoryPlatform::AddReadFault(const std::string& path, uint64_t offset, std::string reason,
                                  int skip) {
  read_faults[Full(path)] = {offset, std::move(reason), skip};
}

// A fault hits when its offset lies in [offset, offset + length): one at 100 hits a read of 8 from
// 96, since 4 < 8, while an empty read hits nothing. The lock covers the skip counter and the log,
// as inputs may be read from several threads.
PlatformReason MemoryPlatform::TakeRead(const std::string& normal, uint64_t offset,
                                        uint64_t length) {
  std::lock_guard<std::mutex> hold(read_lock_);
  auto fault = read_faults.find(normal);
  bool hits = fault != read_faults.end() && fault->second.Offset >= offset &&
              fault->second.Offset - offset < length;
  // The count drops only on a hit. With a skip of 2, two hits pass and the third fails, as do
  // later ones, because the counter stays at or below 0.
  bool fails = hits && fault->second.Skip-- <= 0;
  reads.push_back({normal, offset, length, fails});
  return fails ? ReasonOf(ReasonCode::IoError, fault->second.Reason) : PlatformReason{};
}

std::optional<FileIdentity> MemoryPlatform::IdentityOf(const std::string& path) {
  auto found = files.find(Full(path));
  if (found == files.end()) return std::nullopt;
  return FileIdentity{0, serials[found->first]};
}

// Checks the path but adds nothing to files, so an existing file stays readable until Commit. The
// size hint is ignored; the budget is charged as bytes are written.
std::unique_ptr<OutputFile> MemoryPlatform::CreateOutput(const std::string& path, uint64_t,
                                                         PlatformReason* why) {
  std::string normal = Full(path);
  auto refuse = [why](PlatformReason reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  if (folders.count(normal) != 0) {
    PlatformReason folder = ReasonOf(ReasonCode::NotRegular);
    folder.Kind = FileKind::Folder;
    return refuse(folder);
  }
  if (read_only.count(normal) != 0) return refuse(ReasonOf(ReasonCode::WriteProtected));
  if (folders.count(Parent(normal)) == 0) {
    return refuse(ReasonOf(ReasonCode::NoSuchFile, "No such file or directory"));
  }
  return std::make_unique<MemoryOutput>(*this, normal);
}

// Sets up a file directly: missing parent folders are made, and neither the output budget nor
// read_only applies. Adding a path again replaces its bytes and serial.
void MemoryPlatform::AddFile(const std::string& path, const std::string& bytes) {
  std::string normal = Full(path);
  AddFolder(Parent(normal));
  files[normal] = bytes;
  serials[normal] = next_serial++;
}

void MemoryPlatform::AddFolder(const std::string& path) {
  std::string normal = Full(path);
  for (;;) {
    folders.insert(normal);
    std::string parent = Parent(normal);
    // Parent returns a root unchanged, which ends the climb.
    if (parent == normal) return;
    normal = parent;
  }
}

// Looks at the stored bytes without TakeRead, so a test's check neither appears in reads nor uses
// up a planned fault.
std::optional<std::string> MemoryPlatform::File(const std::string& path) const {
  auto found = files.find(Full(path));
  if (found == files.end()) return std::nullopt;
  return found->second;
}

}  // namespace varnoke::testing
