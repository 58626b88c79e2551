/*
 * Keeps a tree of files and folders in memory, as maps and a set keyed by normal full paths. Paths
 * from callers pass through Full first, while Put, Parent and AddFolder expect one already normal.
 * An opened input shares the stored bytes; an output gathers its own buffer, which enters the tree
 * only when Commit hands it to Put. NewFile and Put set files_ and serials_ together, so a stored
 * file has a serial, and a replacement gets a new one.
 */
#include "web_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/paths.h"

namespace varnoke::web {

Bytes::~Bytes() {
  std::free(data_);
}

// A failed realloc leaves the old block valid, so data_ and capacity_ change only after it
// succeeds. The length size_ is not touched here.
bool Bytes::Reserve(uint64_t size) {
  if (size <= capacity_) return true;
  // Where size_t has 32 bits, the cast below would cut a larger size down and yield a block that
  // is too small.
  if (size > SIZE_MAX) return false;
  void* grown = std::realloc(data_, static_cast<size_t>(size));
  if (grown == nullptr) return false;
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = size;
  return true;
}

bool Bytes::Resize(uint64_t size) {
  if (size > capacity_) {
    // Grown by half again at least, so that many small writes stay cheap.
    uint64_t wanted = std::max(size, capacity_ + capacity_ / 2);
    // With a capacity of 100, asking for 101 tries 150 first and then exactly 101; asking for 400
    // tries 400.
    if (!Reserve(wanted) && !Reserve(size)) return false;
  }
  // Memory from realloc holds arbitrary bytes, and a shrunk buffer still holds its old ones, so
  // the added range is cleared in both cases.
  if (size > size_) std::memset(data_ + size_, 0, static_cast<size_t>(size - size_));
  size_ = size;
  return true;
}

// The source must not lie in this same buffer, since Resize may move the block before the copy.
bool Bytes::Append(const uint8_t* bytes, uint64_t length) {
  uint64_t start = size_;
  if (!Resize(start + length)) return false;
  if (length != 0) std::memcpy(data_ + start, bytes, static_cast<size_t>(length));
  return true;
}

namespace {

// An opened file: the bytes it held when it was opened (shared, never copied).
class WebInput : public InputFile {
 public:
  WebInput(std::shared_ptr<const Bytes> bytes, uint64_t serial)
      : bytes_(std::move(bytes)), serial_(serial) {}
  uint64_t Size() const override { return bytes_->size(); }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    // The offset is tested first so that the subtraction can't wrap. With 10 bytes held, 3 bytes
    // at offset 8 fail (3 > 2), while an empty read at offset 10 succeeds.
    if (offset > bytes_->size() || out.size() > bytes_->size() - offset) return Status::Failed;
    if (!out.empty()) std::memcpy(out.data(), bytes_->data() + offset, out.size());
    return Status::Ok;
  }
  // A later file at the same path is a new Bytes object; this input keeps the old one alive and
  // goes on reading it.
  bool Unchanged() override { return true; }
  FileIdentity Identity() const override { return {0, serial_}; }

 private:
  std::shared_ptr<const Bytes> bytes_;
  uint64_t serial_;
};

// Memory that can't be had is a full disk to the engine: the output fails with its message.
PlatformReason NoMemory() {
  return ReasonOf(ReasonCode::DiskFull);
}

// Once a write fails, failed_ stays set and Commit is refused. An output dropped without Commit
// leaves the platform's files as they were.
class WebOutput : public OutputFile {
 public:
  WebOutput(WebPlatform& platform, std::string path, std::shared_ptr<Bytes> data)
      : platform_(platform), path_(std::move(path)), data_(std::move(data)) {}
  Status Write(std::span<const uint8_t> bytes) override {
    if (failed_ || !data_->Append(bytes.data(), bytes.size())) return Fail();
    return Status::Ok;
  }
  // Grows the buffer and reads straight into its new tail. The pointer is taken after Resize,
  // which may have moved the block.
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    uint64_t start = data_->size();
    if (failed_ || !data_->Resize(start + length)) return Fail();
    return source.ReadAt(offset,
                         std::span<uint8_t>(data_->data() + start, static_cast<size_t>(length)));
  }
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    if (failed_ || offset > data_->size() || out.size() > data_->size() - offset) {
      return Status::Failed;
    }
    if (!out.empty()) std::memcpy(out.data(), data_->data() + offset, out.size());
    return Status::Ok;
  }
  Status Commit() override {
    if (failed_) return Status::Failed;
    platform_.Put(path_, std::move(data_));
    // The move left data_ null, so this flag also keeps the other methods from dereferencing it.
    failed_ = true;  // committed once
    return Status::Ok;
  }

 private:
  Status Fail() {
    failed_ = true;
    return Status::Failed;
  }

  WebPlatform& platform_;
  std::string path_;
  std::shared_ptr<Bytes> data_;
  bool failed_ = false;
};

}  // namespace

WebPlatform::WebPlatform() {
  Clear();
}

// next_serial_ is not reset, so a file given after a clear can't share an identity with one from
// before.
void WebPlatform::Clear() {
  files_.clear();
  serials_.clear();
  folders_.clear();
  AddFolder(kStart);
}

std::string WebPlatform::Full(const std::string& path) const {
  return Normal(AbsolutePath(path, kStart, PathStyle::Posix));
}

// "/files/a/../b//c" becomes "/files/b/c". A ".." at the root is dropped, and an empty path gives
// "/".
std::string WebPlatform::Normal(const std::string& path) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.size();
    for (size_t i = start; i < path.size(); ++i) {
      if (IsSeparator(path[i])) {
        end = i;
        break;
      }
    }
    std::string step = path.substr(start, end - start);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string full;
  for (const std::string& step : steps) full += "/" + step;
  return full.empty() ? "/" : full;
}

// "/out/a.bin" gives "/out", and "/out" gives "/". The root is its own parent, so loops that climb
// must stop there themselves.
std::string WebPlatform::Parent(const std::string& normal) {
  size_t last = normal.rfind('/');
  if (last == std::string::npos || normal == "/") return "/";
  return last == 0 ? "/" : normal.substr(0, last);
}

// Adds the folder and every one above it: "/files/a" also brings "/files" and "/".
void WebPlatform::AddFolder(const std::string& normal) {
  for (std::string folder = normal;; folder = Parent(folder)) {
    folders_.insert(folder);
    if (folder == "/") return;
  }
}

// A folder already at path gives null too. The maps change only after the memory is had, so a
// failure keeps the earlier file. The returned pointer is good only while the bytes are held:
// replacing the file or calling Clear may free them.
uint8_t* WebPlatform::NewFile(const std::string& path, uint64_t size) {
  std::string normal = Full(path);
  if (folders_.count(normal) != 0) return nullptr;
  auto bytes = std::make_shared<Bytes>();
  // One byte at least, so that an empty file has somewhere to be filled too.
  if (!bytes->Reserve(std::max<uint64_t>(size, 1)) || !bytes->Resize(size)) return nullptr;
  uint8_t* data = bytes->data();
  AddFolder(Parent(normal));
  files_[normal] = std::move(bytes);
  serials_[normal] = next_serial_++;
  return data;
}

void WebPlatform::Put(const std::string& normal, std::shared_ptr<const Bytes> bytes) {
  files_[normal] = bytes;
  serials_[normal] = next_serial_++;
  // Called after the maps are updated, so the listener finds the new file in place; the bytes
  // parameter keeps the data alive during the call.
  if (on_commit) on_commit(normal, *bytes);
}

std::optional<std::string> WebPlatform::ExistingFolder(const std::string& path) {
  std::string normal = Full(path);
  if (folders_.count(normal) == 0) return std::nullopt;
  return normal;
}

// Makes one level only: "/out/a/b" fails while "/out/a" is absent. A folder that exists already
// counts as success.
Status WebPlatform::MakeDirectory(const std::string& path, PlatformReason* why) {
  std::string normal = Full(path);
  if (folders_.count(normal) != 0) return Status::Ok;
  if (files_.count(normal) != 0) {
    if (why != nullptr) *why = ReasonOf(ReasonCode::System, "File exists");
    return Status::Failed;
  }
  if (folders_.count(Parent(normal)) == 0) {
    if (why != nullptr) *why = ReasonOf(ReasonCode::NoSuchFile);
    return Status::Failed;
  }
  folders_.insert(normal);
  return Status::Ok;
}

int WebPlatform::RunCommand(const std::string& command_line, const std::string&,
                            const CommandOutputSink*, CommandControl*) {
  if (on_command) on_command(command_line);
  return -1;  // never started: a page can run no program
}

std::string WebPlatform::QuoteArgument(const std::string& argument) const {
  return "'" + argument + "'";
}

std::unique_ptr<InputFile> WebPlatform::OpenInput(const std::string& path) {
  auto found = files_.find(Full(path));
  if (found == files_.end()) return nullptr;
  return std::make_unique<WebInput>(found->second, serials_[found->first]);
}

// Nothing appears at path until Commit, so a file already there stays readable while its
// replacement is written.
std::unique_ptr<OutputFile> WebPlatform::CreateOutput(const std::string& path, uint64_t size,
                                                      PlatformReason* why) {
  std::string normal = Full(path);
  auto refuse = [why](PlatformReason reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  if (folders_.count(normal) != 0) {
    PlatformReason folder = ReasonOf(ReasonCode::NotRegular);
    folder.Kind = FileKind::Folder;
    return refuse(folder);
  }
  if (folders_.count(Parent(normal)) == 0) return refuse(ReasonOf(ReasonCode::NoSuchFile));
  auto data = std::make_shared<Bytes>();
  // Taking a known size up front makes a shortage of memory show before any byte is written; an
  // unknown size grows as it goes.
  if (size != kUnknownOutputSize && !data->Reserve(size)) return refuse(NoMemory());
  return std::make_unique<WebOutput>(*this, normal, std::move(data));
}

std::optional<FileIdentity> WebPlatform::IdentityOf(const std::string& path) {
  auto found = files_.find(Full(path));
  if (found == files_.end()) return std::nullopt;
  return FileIdentity{0, serials_[found->first]};
}

PlatformReason WebPlatform::Explain(const std::string& path) {
  std::string normal = Full(path);
  if (folders_.count(normal) != 0) return ReasonOf(ReasonCode::Folder);
  auto found = files_.find(normal);
  if (found == files_.end()) return ReasonOf(ReasonCode::NoSuchFile);
  if (found->second->size() == 0) return ReasonOf(ReasonCode::Empty);
  PlatformReason file = ReasonOf(ReasonCode::RegularFile);
  file.Size = found->second->size();
  return file;
}

// Compares whole paths, so folder names may differ in case too. The exact spelling is left out:
// "/files/Data/A.txt" finds "/files/data/a.txt" but not itself.
std::vector<std::string> WebPlatform::MatchesIgnoringCase(const std::string& path) {
  // Mods are written on Windows, whose names ignore case: so do the page's.
  std::string full = Full(path);
  std::string wanted = FoldedCase(full);
  std::vector<std::string> found;
  for (const auto& [name, bytes] : files_) {
    if (name != full && FoldedCase(name) == wanted) found.push_back(name);
  }
  for (const std::string& name : folders_) {
    if (name != full && FoldedCase(name) == wanted) found.push_back(name);
  }
  return found;
}

std::vector<std::string> WebPlatform::FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::string normal = Full(folder);
  auto take = [&](const std::string& name) {
    // Only direct children pass: for "/files", "/files/a/b.txt" is skipped and "/files/a" gives
    // "a". The first test keeps the root from listing itself.
    if (name != normal && Parent(name) == normal) names.push_back(name.substr(name.rfind('/') + 1));
  };
  for (const auto& [name, bytes] : files_) take(name);
  for (const std::string& name : folders_) take(name);
  return names;
}

}  // namespace varnoke::web
