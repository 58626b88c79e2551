// The image of the file that LoadFile loaded: the file's bytes, read from the open file when
// they are needed, with the injector's patches laid over them and the image grown with zero
// bytes. A patch is a piece (image_piece.h): bytes, or a stretch of an include file that is
// read only when needed. Memory stays near the size of the patches' bytes, not of the image
// nor of the includes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/inject/image_piece.h"
#include "engine/platform.h"
#include "engine/status.h"

namespace varnoke {

class WorkProgress;

class FileImage {
 public:
  // Replaces the image by the contents of an opened file: path is kept for messages, full_path
  // (the full path it was opened by; path when empty) for telling its place later.
  void Load(std::string path, std::unique_ptr<InputFile> file, std::string full_path = {});
  // Empties the image (size 0, no file).
  void Release();

  uint64_t Size() const { return size_; }
  // The identity of the loaded file (empty when none is loaded).
  FileIdentity Identity() const { return file_ ? file_->Identity() : FileIdentity{}; }
  const std::string& Path() const { return path_; }
  // The full path the loaded file was opened by, whatever the working folder is now.
  const std::string& FullPath() const { return full_path_; }

  // Fills out with the image's bytes from offset; bytes beyond the end of the image read as
  // fill. Failed when the loaded file or an include behind a patch could not be read or has
  // changed on disk since it was opened.
  Status Read(uint64_t offset, std::span<uint8_t> out, uint8_t fill);
  // Grows the image to size bytes (never shrinks it); the new bytes are zero.
  void Grow(uint64_t size);
  // Lays bytes over the image from offset; the stretch must lie within Size(). Later patches
  // win over earlier ones where they overlap.
  void Patch(uint64_t offset, std::vector<uint8_t> bytes);
  // Lays a piece over the image from offset, as Patch does with bytes.
  void Patch(uint64_t offset, Piece piece);
  // Lays pieces one after the other over the image from offset.
  void PatchPieces(uint64_t offset, std::vector<Piece> pieces);
  // Appends the image's bytes [offset, offset + length) to out; length must lie within Size().
  // Unpatched stretches of the loaded file and unswapped stretches of includes go by the
  // platform's copy; swapped ones are read, turned around and written block by block. Failed
  // when a file behind the image could not be read or has changed, or when out failed
  // (SourceUnchanged tells which), or when progress saw a stop between two blocks.
  Status WriteTo(OutputFile& out, uint64_t offset, uint64_t length,
                 WorkProgress* progress = nullptr);
  // True while every file the image reads from (the loaded file, the includes behind its
  // patches) still holds on disk what it held when it was opened, and none failed its last read.
  bool SourceUnchanged() { return FindChangedFile() == ChangedFile::None; }
  enum class ChangedFile { None, Loaded, Include };
  // Which file behind the image, if any, can't be read as it was: one whose last read failed
  // (reason is set to why), else one that has changed on disk since it was
  // opened (reason is set to ReasonCode::None). name is set to the loaded file's path or to the include's name
  // as the inject script gave it.
  ChangedFile FindChangedFile(std::string* name = nullptr, PlatformReason* reason = nullptr);

 private:
  std::string path_;
  std::string full_path_;
  std::unique_ptr<InputFile> file_;
  uint64_t file_size_ = 0;  // bytes that come from the loaded file
  uint64_t size_ = 0;       // size of the image
  // Non-overlapping patches by their offset, none empty.
  std::map<uint64_t, Piece> patches_;
};

}  // namespace varnoke
