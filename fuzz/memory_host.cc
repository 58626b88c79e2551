/*
 * Keeps a whole file system in one map from full path to bytes. Each path goes through Absolute
 * first, so different spellings reach the same entry. Inputs read from a copy of an entry, while
 * outputs collect their bytes privately and enter the map on Commit. All outputs draw on one
 * budget held by the host, which must outlive them.
 */
#include "memory_host.h"

#include <algorithm>
#include <cstring>

namespace varnoke::fuzzing {
namespace {

class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    // The first test keeps the subtraction from wrapping; comparing offset + out.size() instead
    // could overflow. A read that passes the end fails as a whole, with nothing copied.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }
  // Holds because the input owns its bytes: a later Commit or AddFile on the same path replaces
  // the map's entry, not this copy.
  bool Unchanged() override { return true; }

 private:
  std::vector<uint8_t> bytes_;
};

class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryHost& host, std::string path) : host_(host), path_(std::move(path)) {}
  bool Write(std::span<const uint8_t> bytes) override {
    if (!Reserve(bytes.size())) return false;
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (!Reserve(length)) return false;
    // The new bytes go behind those already written, so the old size marks where the copy starts.
    size_t start = data_.size();
    data_.resize(start + static_cast<size_t>(length));
    return source.ReadAt(offset, std::span<uint8_t>(data_.data() + start, data_.size() - start));
  }
  bool Commit() override {
    // Replaces any earlier file at this path; until now readers still found the old one. The
    // buffer is moved out, so this comes last.
    host_.files[path_] = std::move(data_);
    return true;
  }

 private:
  // Space is never given back, even for outputs that are dropped or overwritten. As output_used
  // can't pass the budget here, the subtraction doesn't wrap, however large length is.
  bool Reserve(uint64_t length) {
    if (length > MemoryHost::kOutputBudget - host_.output_used) return false;
    host_.output_used += length;
    return true;
  }

  MemoryHost& host_;
  std::string path_;
  std::vector<uint8_t> data_;
};

}  // namespace

void MemoryHost::WriteOutput(std::string_view text) {
  // The text itself is of no interest; reading it checks that it is valid memory.
  for (char c : text) output_chars += c != '\0';
}

std::optional<std::string> MemoryHost::BrowseForFolder(const std::string&) {
  return {};
}

std::optional<std::string> MemoryHost::FileDialog(const std::string&,
                                                  const std::vector<FileFilter>&) {
  return {};
}

// With the current folder /fuzz, "a//b\..\c" becomes "/fuzz/a//b/../c", then the steps fuzz, a and
// c, and so "/fuzz/a/c".
std::string MemoryHost::Absolute(const std::string& path) const {
  std::string joined =
      (!path.empty() && (path[0] == '/' || path[0] == '\\')) ? path : cwd_ + "/" + path;
  std::replace(joined.begin(), joined.end(), '\\', '/');
  // One spelling per file: no empty or "." steps, ".." climbs (never above the root).
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= joined.size()) {
    // The last step has no slash after it, so find returns npos and the minimum cuts it to the
    // length; start then passes the end and the loop stops.
    size_t end = std::min(joined.find('/', start), joined.size());
    std::string step = joined.substr(start, end - start);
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

bool MemoryHost::ChangeDirectory(const std::string& path) {
  // Absolute would turn an empty path into the current folder, so it is refused here. Any other
  // path is accepted, as the map holds no folders to check against.
  if (path.empty()) return false;
  cwd_ = Absolute(path);
  return true;
}

bool MemoryHost::ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  auto found = files.find(Absolute(path));
  if (found == files.end()) return false;
  out = found->second;
  return true;
}

std::unique_ptr<InputFile> MemoryHost::OpenInput(const std::string& path) {
  auto found = files.find(Absolute(path));
  if (found == files.end()) return nullptr;
  return std::make_unique<MemoryInput>(found->second);
}

std::unique_ptr<OutputFile> MemoryHost::CreateOutput(const std::string& path) {
  return std::make_unique<MemoryOutput>(*this, Absolute(path));
}

void MemoryHost::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  files[Absolute(path)] = std::move(bytes);
}

}  // namespace varnoke::fuzzing
