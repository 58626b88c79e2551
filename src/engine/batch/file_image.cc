#include "engine/batch/file_image.h"

#include <algorithm>
#include <cstring>

#include "engine/aligned_block.h"
#include "engine/progress.h"

namespace varnoke {
namespace {

// The largest block a swapped include stretch is brought through memory in.
constexpr uint64_t kSwapBlock = uint64_t{1} << 20;

}  // namespace

void FileImage::Load(std::string path, std::unique_ptr<InputFile> file, std::string full_path) {
  full_path_ = full_path.empty() ? path : std::move(full_path);
  path_ = std::move(path);
  file_ = std::move(file);
  file_size_ = size_ = file_ ? file_->Size() : 0;
  patches_.clear();
}

void FileImage::Release() {
  path_.clear();
  full_path_.clear();
  file_.reset();
  file_size_ = size_ = 0;
  patches_.clear();
}

Status FileImage::Read(uint64_t offset, std::span<uint8_t> out, uint8_t fill) {
  if (out.empty()) return Status::Ok;
  // The part of the stretch inside the image; an offset near the largest value cannot wrap.
  uint64_t inside_end =
      offset < size_ ? offset + std::min<uint64_t>(out.size(), size_ - offset) : offset;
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
  std::vector<uint8_t> scratch;
  auto it = patches_.upper_bound(offset);
  if (it != patches_.begin()) --it;
  for (; it != patches_.end() && it->first < inside_end; ++it) {
    uint64_t patch_start = it->first;
    uint64_t patch_end = patch_start + it->second.Size();
    uint64_t from = std::max(patch_start, offset);
    uint64_t to = std::min(patch_end, inside_end);
    if (from >= to) continue;
    std::span<const uint8_t> bytes;
    if (Failed(ReadPiece(it->second, from - patch_start, to - from, scratch, bytes))) {
      return Status::Failed;
    }
    std::memcpy(out.data() + (from - offset), bytes.data(), bytes.size());
  }
  return Status::Ok;
}

FileImage::ChangedFile FileImage::FindChangedFile(std::string* name, PlatformReason* reason) {
  // A read that failed is told before a change: it says what happened.
  for (bool failed_reads : {true, false}) {
    auto found = [&](InputFile& file, const std::string& file_name) {
      if (failed_reads ? file.ReadError().Code == ReasonCode::None : file.Unchanged()) return false;
      if (name != nullptr) *name = file_name;
      if (reason != nullptr) *reason = file.ReadError();
      return true;
    };
    if (file_ && found(*file_, path_)) return ChangedFile::Loaded;
    const IncludedFile* checked = nullptr;  // pieces of one include often follow each other
    for (const auto& [offset, piece] : patches_) {
      if (!piece.Source || piece.Source.get() == checked) continue;
      checked = piece.Source.get();
      if (found(*checked->File, checked->Name)) return ChangedFile::Include;
    }
  }
  return ChangedFile::None;
}

void FileImage::Grow(uint64_t size) {
  size_ = std::max(size_, size);
}

void FileImage::Patch(uint64_t offset, std::vector<uint8_t> bytes) {
  Piece piece;
  piece.Bytes = std::move(bytes);
  Patch(offset, std::move(piece));
}

void FileImage::Patch(uint64_t offset, Piece piece) {
  uint64_t size = piece.Size();
  if (size == 0) return;
  uint64_t end = offset + size;
  // Cut the older patches that the new one covers, keeping what sticks out on either side.
  auto it = patches_.upper_bound(offset);
  if (it != patches_.begin()) --it;
  while (it != patches_.end() && it->first < end) {
    uint64_t old_start = it->first;
    uint64_t old_end = old_start + it->second.Size();
    if (old_end <= offset) {
      ++it;
      continue;
    }
    Piece old = std::move(it->second);
    it = patches_.erase(it);
    if (old_start < offset) patches_.emplace(old_start, old.Slice(0, offset - old_start));
    if (old_end > end) patches_.emplace(end, old.Slice(end - old_start, old_end - old_start));
  }
  patches_.emplace(offset, std::move(piece));
}

void FileImage::PatchPieces(uint64_t offset, std::vector<Piece> pieces) {
  for (Piece& piece : pieces) {
    uint64_t size = piece.Size();
    Patch(offset, std::move(piece));
    offset += size;
  }
}

Status FileImage::WriteTo(OutputFile& out, uint64_t offset, uint64_t length,
                          WorkProgress* progress) {
  uint64_t end = offset + length;
  uint64_t position = offset;
  // Counts bytes written; fails when the user asked for a stop.
  auto advance = [&](uint64_t bytes) {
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
  // Writes [position, to) of a patch that starts at patch_start.
  std::vector<uint8_t> scratch;
  auto write_piece = [&](const Piece& piece, uint64_t patch_start, uint64_t to) {
    if (!piece.Source) {
      std::span<const uint8_t> bytes(piece.Bytes.data() + (position - patch_start),
                                     static_cast<size_t>(to - position));
      if (Failed(out.Write(bytes))) return Status::Failed;
      return advance(bytes.size());
    }
    InputFile& file = *piece.Source->File;
    uint64_t block = progress != nullptr ? progress->Block() : kStopCheckBlock;
    if (piece.Group == 1) {
      while (position < to) {
        uint64_t chunk = std::min(to - position, block);
        if (!file.Unchanged()) return Status::Failed;
        if (Failed(out.CopyFrom(file, piece.Start + (position - patch_start), chunk))) {
          return Status::Failed;
        }
        if (Failed(advance(chunk))) return Status::Failed;
      }
      return Status::Ok;
    }
    // Swapped bytes come through memory: blocks of whole groups, aligned on the file's groups
    // after the first, so that only a cut piece's first and last blocks hold partial groups.
    uint64_t group = piece.Group;
    block = std::max(std::min(block, kSwapBlock) / group * group, group);
    while (position < to) {
      uint64_t in_file = piece.Start + (position - patch_start);
      uint64_t chunk = std::min(to - position, block - in_file % group);
      std::span<const uint8_t> bytes;
      if (Failed(ReadPiece(piece, position - patch_start, chunk, scratch, bytes))) {
        return Status::Failed;
      }
      if (Failed(out.Write(bytes))) return Status::Failed;
      if (Failed(advance(chunk))) return Status::Failed;
    }
    return Status::Ok;
  };
  auto it = patches_.upper_bound(offset);
  if (it != patches_.begin()) --it;
  for (; it != patches_.end() && it->first < end; ++it) {
    uint64_t patch_start = it->first;
    uint64_t patch_end = patch_start + it->second.Size();
    if (patch_end <= position) continue;
    if (Failed(write_plain(std::max(patch_start, position)))) return Status::Failed;
    if (Failed(write_piece(it->second, patch_start, std::min(patch_end, end)))) {
      return Status::Failed;
    }
  }
  return write_plain(end);
}

}  // namespace varnoke
