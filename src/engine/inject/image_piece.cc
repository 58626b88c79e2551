/*
 * Keeps content as a list of pieces and reads a stretch of one in the same way whether its bytes
 * sit in memory or in a file. Slices of a file piece share its open file through Source and hold
 * positions counted from the file's start, which keeps the group boundaries right after a cut.
 */
#include "engine/inject/image_piece.h"

#include <algorithm>

#include "engine/byte_order.h"

namespace varnoke {

Piece Piece::Slice(uint64_t from, uint64_t to) const {
  Piece part;
  if (!Source) {
    part.Bytes.assign(Bytes.begin() + static_cast<ptrdiff_t>(from),
                      Bytes.begin() + static_cast<ptrdiff_t>(to));
    return part;
  }
  part.Source = Source;
  part.Start = Start + from;
  part.Length = to - from;
  part.Group = Group;
  return part;
}

Piece IncludedStretch(std::string name, std::unique_ptr<InputFile> file, unsigned group) {
  Piece piece;
  piece.Length = file->Size();
  // ReadPiece takes a remainder by Group, so it must not be 0.
  piece.Group = static_cast<uint8_t>(std::max(group, 1u));
  piece.Source = std::make_shared<IncludedFile>(IncludedFile{std::move(name), std::move(file)});
  return piece;
}

uint8_t* AppendBytes(std::vector<Piece>& pieces, uint64_t n) {
  if (n == 0) return nullptr;
  // Bytes that follow a file piece need a new piece, or the order of the content would be lost.
  if (pieces.empty() || pieces.back().Source) pieces.emplace_back();
  std::vector<uint8_t>& bytes = pieces.back().Bytes;
  size_t at = bytes.size();
  bytes.resize(at + static_cast<size_t>(n), 0);
  return bytes.data() + at;
}

uint64_t PiecesSize(const std::vector<Piece>& pieces) {
  uint64_t total = 0;
  for (const Piece& piece : pieces) total += piece.Size();
  return total;
}

Status ReadPiece(const Piece& piece, uint64_t offset, uint64_t length,
                 std::vector<uint8_t>& scratch, std::span<const uint8_t>& bytes) {
  if (!piece.Source) {
    bytes = std::span<const uint8_t>(piece.Bytes)
                .subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
    return Status::Ok;
  }
  InputFile& file = *piece.Source->File;
  if (!file.Unchanged()) return Status::Failed;
  // Whole groups are read, so that a piece cut inside a group still turns it around whole.
  uint64_t group = piece.Group;
  uint64_t from = piece.Start + offset;
  // With Group 4, Start 0, offset 6 and length 3, the file's bytes 4 to 11 are read and swapped,
  // and the result is the 3 bytes from index 2 of that block.
  uint64_t first = from - from % group;
  uint64_t last = std::min(RoundUpToGroups(from + length, group), file.Size());
  size_t count = static_cast<size_t>(last - first);
  if (scratch.size() < count) scratch.resize(count);
  std::span<uint8_t> block(scratch.data(), count);
  if (count != 0 && Failed(file.ReadAt(first, block))) return Status::Failed;
  SwapGroups(block, piece.Group);
  bytes = block.subspan(static_cast<size_t>(from - first), static_cast<size_t>(length));
  return Status::Ok;
}

}  // namespace varnoke
