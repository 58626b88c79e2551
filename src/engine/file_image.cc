/*
 * Presents a file, its zero-filled growth and a set of patches as one run of bytes without holding
 * the file in memory. Load sets the base, Grow and Patch change only size_ and patches_, and Read
 * and WriteTo put the three layers together when bytes are asked for. Both count on patches_ being
 * free of overlaps, which Patch ensures by cutting older patches, and both check that the file is
 * unchanged before they take bytes from it.
 */
#include "engine/file_image.h"

#include <algorithm>
#include <cstring>

#include "engine/aligned_block.h"
#include "engine/progress.h"

namespace varnoke {

void FileImage::Load(std::string path, std::unique_ptr<InputFile> file) {
  path_ = std::move(path);
  file_ = std::move(file);
  // Both sizes start equal; Grow raises size_ alone, and the gap between them is what reads as
  // zeros. A null file gives an empty image.
  file_size_ = size_ = file_ ? file_->Size() : 0;
  patches_.clear();
}

void FileImage::Release() {
  path_.clear();
  file_.reset();
  file_size_ = size_ = 0;
  patches_.clear();
}

Status FileImage::Read(uint64_t offset, std::span<uint8_t> out, uint8_t fill) {
  if (out.empty()) return Status::Ok;
  // The part of the stretch inside the image; an offset near the largest value cannot wrap.
  uint64_t inside_end =
      offset < size_ ? offset + std::min<uint64_t>(out.size(), size_ - offset) : offset;
  // With size_ 100, offset 90 and 16 bytes asked for, inside_end is 100, inside is 10 and the last
  // 6 bytes get fill. An offset past the end gives inside 0.
  size_t inside = static_cast<size_t>(inside_end - offset);
  std::memset(out.data() + inside, fill, out.size() - inside);  // beyond the image
  if (inside == 0) return Status::Ok;
  // The loaded file's bytes, then zeros where the image was grown.
  uint64_t file_end = std::min(inside_end, file_size_);
  if (offset < file_end) {
    if (!file_->Unchanged()) return Status::Failed;
    if (Failed(file_->ReadAt(offset, out.subspan(0, static_cast<size_t>(file_end - offset))))) {
      return Status::Failed;
    }
  }
  if (file_end < inside_end) {
    uint64_t zero_from = std::max(offset, file_end);
    std::memset(out.data() + (zero_from - offset), 0, static_cast<size_t>(inside_end - zero_from));
  }
  // The patches over the stretch.
  auto it = patches_.upper_bound(offset);
  // The last patch that starts at or before offset may reach into the stretch, so the walk begins
  // one step back. With a patch over 10 to 15 and a read from 12, the copy skips the patch's first
  // 2 bytes.
  if (it != patches_.begin()) --it;
  for (; it != patches_.end() && it->first < inside_end; ++it) {
    uint64_t patch_start = it->first;
    uint64_t patch_end = patch_start + it->second.size();
    uint64_t from = std::max(patch_start, offset);
    uint64_t to = std::min(patch_end, inside_end);
    if (from >= to) continue;
    std::memcpy(out.data() + (from - offset), it->second.data() + (from - patch_start),
                static_cast<size_t>(to - from));
  }
  return Status::Ok;
}

bool FileImage::SourceUnchanged() {
  return !file_ || file_->Unchanged();
}

void FileImage::Grow(uint64_t size) {
  size_ = std::max(size_, size);
}

void FileImage::Patch(uint64_t offset, std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  uint64_t end = offset + bytes.size();
  // Cut the older patches that the new one covers, keeping what sticks out on either side.
  auto it = patches_.upper_bound(offset);
  if (it != patches_.begin()) --it;
  while (it != patches_.end() && it->first < end) {
    uint64_t old_start = it->first;
    uint64_t old_end = old_start + it->second.size();
    if (old_end <= offset) {
      ++it;
      continue;
    }
    // An old patch over 10 to 20 under a new one over 12 to 15 comes out and goes back as 10 to 12
    // and 15 to 20, ends excluded. Its bytes are moved out first because erase destroys them.
    std::vector<uint8_t> old = std::move(it->second);
    it = patches_.erase(it);
    if (old_start < offset) {
      patches_.emplace(old_start,
                       std::vector<uint8_t>(
                           old.begin(), old.begin() + static_cast<ptrdiff_t>(offset - old_start)));
    }
    if (old_end > end) {
      patches_.emplace(end, std::vector<uint8_t>(
                                old.begin() + static_cast<ptrdiff_t>(end - old_start), old.end()));
    }
  }
  patches_.emplace(offset, std::move(bytes));
}

Status FileImage::WriteTo(OutputFile& out, uint64_t offset, uint64_t length,
                          WorkProgress* progress) {
  uint64_t end = offset + length;
  uint64_t position = offset;
  // Counts bytes written; fails when the user asked for a stop.
  auto advance = [&](uint64_t bytes) {
    // The position moves only here, so it stays the image offset of the next byte due to go to
    // out.
    position += bytes;
    return progress != nullptr ? progress->Add(bytes) : Status::Ok;
  };
  // Writes an unpatched stretch: the loaded file's bytes, then zeros where the image grew.
  auto write_plain = [&](uint64_t to) {
    uint64_t file_to = std::min(to, file_size_);
    while (position < file_to) {
      uint64_t chunk =
          std::min(file_to - position, progress != nullptr ? progress->Block() : kStopCheckBlock);
      if (!file_->Unchanged()) return Status::Failed;
      if (Failed(out.CopyFrom(*file_, position, chunk))) return Status::Failed;
      if (Failed(advance(chunk))) return Status::Failed;
    }
    if (position < to) {
      AlignedBlock zeros(static_cast<size_t>(std::min<uint64_t>(to - position, 1u << 20)));
      std::memset(zeros.data(), 0, zeros.size());
      while (position < to) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(to - position, zeros.size()));
        if (Failed(out.Write(std::span<const uint8_t>(zeros.data(), chunk)))) {
          return Status::Failed;
        }
        if (Failed(advance(chunk))) return Status::Failed;
      }
    }
    return Status::Ok;
  };
  auto it = patches_.upper_bound(offset);
  if (it != patches_.begin()) --it;
  // A file of 100 bytes grown to 120, with a patch over 40 to 50, goes out as file bytes 0 to 40,
  // the patch, file bytes 50 to 100, then 20 zeros.
  for (; it != patches_.end() && it->first < end; ++it) {
    uint64_t patch_start = it->first;
    uint64_t patch_end = patch_start + it->second.size();
    if (patch_end <= position) continue;
    // Brings position up to the patch's start, or writes nothing when the patch began before
    // offset; the subtraction below needs position to be no less than patch_start.
    if (Failed(write_plain(std::max(patch_start, position)))) return Status::Failed;
    uint64_t to = std::min(patch_end, end);
    std::span<const uint8_t> bytes(it->second.data() + (position - patch_start),
                                   static_cast<size_t>(to - position));
    if (Failed(out.Write(bytes))) return Status::Failed;
    if (Failed(advance(bytes.size()))) return Status::Failed;
  }
  return write_plain(end);
}

}  // namespace varnoke
