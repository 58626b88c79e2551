// The image of the file that LoadFile loaded: the file's bytes, read from the open file when
// they are needed, with the injector's patches laid over them and the image grown with zero
// bytes. Memory stays near the size of the patches, not of the image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/status.h"

namespace varnoke {

class WorkProgress;

class FileImage {
 public:
  // Replaces the image by the contents of an opened file (path is kept for messages).
  void Load(std::string path, std::unique_ptr<InputFile> file);
  // Empties the image (size 0, no file).
  void Release();

  uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

  // Fills out with the image's bytes from offset; bytes beyond the end of the image read as
  // fill. Failed when the loaded file could not be read or has changed on disk since it was
  // loaded.
  Status Read(uint64_t offset, std::span<uint8_t> out, uint8_t fill);
  // Grows the image to size bytes (never shrinks it); the new bytes are zero.
  void Grow(uint64_t size);
  // Lays bytes over the image from offset; the stretch must lie within Size(). Later patches
  // win over earlier ones where they overlap.
  void Patch(uint64_t offset, std::vector<uint8_t> bytes);
  // Appends the image's bytes [offset, offset + length) to out; length must lie within Size().
  // Unpatched stretches of the loaded file go by the platform's copy. Failed when the loaded
  // file could not be read or has changed, or when out failed (SourceUnchanged tells which),
  // or when progress saw a stop between two blocks.
  Status WriteTo(OutputFile& out, uint64_t offset, uint64_t length,
                 WorkProgress* progress = nullptr);
  // True while the loaded file on disk still holds what it held when it was loaded (always
  // true without a file).
  bool SourceUnchanged();

 private:
  std::string path_;
  std::unique_ptr<InputFile> file_;
  uint64_t file_size_ = 0;  // bytes that come from the loaded file
  uint64_t size_ = 0;       // size of the image
  // Non-overlapping patches by their offset.
  std::map<uint64_t, std::vector<uint8_t>> patches_;
};

}  // namespace varnoke
