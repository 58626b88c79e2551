// A piece of content laid over an image: bytes held in memory, or a stretch of an included
// file that is read only when the image is read or written, so that a large include never
// has to sit in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/status.h"

namespace varnoke {

// An include file kept open for the pieces that come from it.
struct IncludedFile {
  std::string Name;  // as the inject script names it, for messages
  std::unique_ptr<InputFile> File;
};

struct Piece {
  std::vector<uint8_t> Bytes;  // the piece's bytes, when it has no Source
  // The file the bytes come from; null for bytes in memory.
  std::shared_ptr<IncludedFile> Source;
  // With a Source: the piece is the bytes [Start, Start + Length) of the file as included, that
  // is with each whole group of Group bytes (counted from the file's start) reversed.
  uint64_t Start = 0;
  uint64_t Length = 0;
  uint8_t Group = 1;

  uint64_t Size() const { return Source ? Length : Bytes.size(); }
  // The part [from, to) of the piece (from <= to <= Size()).
  Piece Slice(uint64_t from, uint64_t to) const;
};

// A piece that is the whole of an open include file, each group of group bytes (1, 2 or 4)
// reversed; the file's size must be a multiple of group.
Piece IncludedStretch(std::string name, std::unique_ptr<InputFile> file, unsigned group);

// Appends n zero bytes in memory to the end of pieces and returns where they start (valid
// until pieces next changes). n = 0 gives null.
uint8_t* AppendBytes(std::vector<Piece>& pieces, uint64_t n);

// The total size of the pieces.
uint64_t PiecesSize(const std::vector<Piece>& pieces);

// Reads a piece's bytes [offset, offset + length) (within Size()) into scratch, which grows as
// needed, and sets bytes to them (inside scratch, or inside the piece for bytes in memory).
// Failed when the file behind the piece can't be read or no longer holds what it held when it
// was opened.
Status ReadPiece(const Piece& piece, uint64_t offset, uint64_t length,
                 std::vector<uint8_t>& scratch, std::span<const uint8_t>& bytes);

}  // namespace varnoke
