// The BPS maker. Both files are read side by side first, in stretches shared out among threads,
// for their CRC-32s, the hashes of the original's windows at every stride, and which blocks of
// the modified file hold the same bytes as the original's at the same offsets; then the modified
// file is read from its start, all but those blocks that the copy along the original's own offsets
// goes on over. While its bytes go on as the bytes of the last copy did, the copy grows; where they
// stop, the bytes are collected for a TargetRead, and each one is tried in two ways: as the start
// of a few bytes equal to the last source copy's line again (a change in place, or among bytes that
// moved), and, once a few hundred are collected, as the end of a window whose hash the index of the
// original or of the target written so far knows. A window found is compared before and after, and
// becomes a SourceRead (at the same offset), a SourceCopy or a TargetCopy. Past the first few
// thousand new bytes, the windows looked up are hashed ahead in a table, and those whose hashes
// neither index has marked are passed without a lookup: nearly all of them, in new bytes. Memory is
// the window hashes, the two indexes and the table (a few MiB at most, whatever the files' sizes)
// and a few blocks.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/aligned_block.h"
#include "engine/patch/patch_blocks_ahead.h"
#include "engine/patch/patch_bps.h"
#include "engine/patch/patch_diff.h"
#include "engine/patch/patch_match.h"
#include "engine/progress.h"
#include "engine/worker_threads.h"

namespace varnoke {
namespace {

// Equal bytes on the last source copy's line that take the copy up again: fewer cost less
// carried in the TargetRead than an action of their own.
constexpr size_t kBpsShortGap = 4;
// A run of one byte this long or longer is written once and copied from the target.
constexpr size_t kBpsMinRun = 16;
// Collected bytes are looked up in the indexes once there are this many: a change in place
// ends sooner, and a copy found later takes in the equal bytes before its window.
constexpr size_t kBpsLookAfter = 256;
// Past the first kBpsDenseLooks windows of new bytes, only those that start at every
// kBpsLookStep-th offset are looked up: new bytes cost less, and as the step is odd and the
// strides powers of two, a copy is still found once it holds that many windows of the index;
// the equal bytes before the window found are taken in. The first ones are all looked up, so
// that a copy close after the last one (a run, bytes repeated) is found at its nearest.
constexpr size_t kBpsDenseLooks = size_t{4} << 10;
constexpr uint64_t kBpsLookStep = 7;
// Collected bytes are written as TargetReads this many at a time.
constexpr size_t kBpsTargetLimit = size_t{1} << 20;
// The collected bytes kept back when they are written early: a copy found later may start
// among them.
constexpr size_t kBpsTargetKeep = size_t{64} << 10;
// The most bytes collected at once.
constexpr size_t kLiteralRoom = kBpsTargetLimit + kBpsTargetKeep;
// Collected bytes up to this many end windows looked up one by one; as fewer than the bytes kept
// back, only those after a copy.
constexpr size_t kDenseLiterals = kBpsLookAfter - kMatchWindow + kBpsDenseLooks;
static_assert(kDenseLiterals < kBpsTargetKeep);
// The windows of the original in its index, and of the target written: 4 MiB and 1 MiB of
// slots at most, whatever the files' sizes.
constexpr uint64_t kSourceWindows = uint64_t{1} << 18;
constexpr uint64_t kTargetWindows = uint64_t{1} << 16;
// The blocks the files are read in: each file's block, and the bytes of the windows that start
// in the original's, stay in the processor's cache while they are summed and compared.
constexpr size_t kReadBlock = size_t{512} << 10;
// The first pass reads a block in pieces of this size: the pieces of both files and the summing
// and comparing of them stay in a processor's own cache, and each thread needs little memory.
constexpr size_t kFirstPassPiece = size_t{64} << 10;
// With at least this many blocks of new bytes, the scan's blocks are read and hashed ahead by
// this many threads at most, of the first pass's: fewer are hardly worth the index they need
// at once.
constexpr size_t kAheadFrom = 8;
constexpr unsigned kMostAhead = 2;

// The blocks of the caches of reads anywhere in a file.
constexpr size_t kViewBlock = size_t{256} << 10;

// A file read anywhere through a cache of two blocks.
class FileView {
 public:
  FileView(InputFile& file, size_t block_size, PatchOutcome failed)
      : file_(file), block_size_(block_size), failed_(failed) {}

  // The file's bytes from offset to the end of their block; none past the end of the file.
  PatchOutcome Bytes(uint64_t offset, std::span<const uint8_t>& bytes) {
    bytes = {};
    if (offset >= file_.Size()) return PatchOutcome::Done;
    uint64_t start = offset - offset % block_size_;
    Cached* cached = nullptr;
    for (Cached& each : cached_) {
      if (each.Block && each.Start == start) cached = &each;
    }
    if (cached == nullptr) {
      cached = &cached_[0];
      for (Cached& each : cached_) {
        if (!each.Block || each.Used < cached->Used) cached = &each;
      }
      if (!cached->Block) cached->Block = std::make_unique<AlignedBlock>(block_size_);
      cached->Start = start;
      cached->Length = static_cast<size_t>(std::min<uint64_t>(block_size_, file_.Size() - start));
      if (Failed(file_.ReadAt(start, cached->Block->first(cached->Length)))) {
        cached->Block.reset();
        return failed_;
      }
    }
    cached->Used = ++clock_;
    size_t inside = static_cast<size_t>(offset - start);
    bytes = std::span<const uint8_t>(cached->Block->data() + inside, cached->Length - inside);
    return PatchOutcome::Done;
  }

  // Whether the file holds bytes at offset.
  PatchOutcome Holds(uint64_t offset, std::span<const uint8_t> bytes, bool& same) {
    same = true;
    while (!bytes.empty()) {
      std::span<const uint8_t> have;
      PatchOutcome outcome = Bytes(offset, have);
      if (outcome != PatchOutcome::Done) return outcome;
      size_t piece = std::min(have.size(), bytes.size());
      if (piece == 0 || std::memcmp(have.data(), bytes.data(), piece) != 0) {
        same = false;
        return PatchOutcome::Done;
      }
      bytes = bytes.subspan(piece);
      offset += piece;
    }
    return PatchOutcome::Done;
  }

 private:
  struct Cached {
    std::unique_ptr<AlignedBlock> Block;
    uint64_t Start = 0;
    size_t Length = 0;
    uint64_t Used = 0;
  };

  InputFile& file_;
  size_t block_size_;
  PatchOutcome failed_;
  Cached cached_[2];
  uint64_t clock_ = 0;
};

// Writes the actions, keeping the offsets that copies move from.
class BpsActions {
 public:
  explicit BpsActions(PatchWriter& writer) : writer_(writer) {}

  uint64_t Written() const { return written_; }

  PatchOutcome SourceRead(uint64_t length) {
    written_ += length;
    return Action(BpsAction::SourceRead, length);
  }

  PatchOutcome SourceCopy(uint64_t from, uint64_t length) {
    return Copy(BpsAction::SourceCopy, source_relative_, from, length);
  }

  PatchOutcome TargetCopy(uint64_t from, uint64_t length) {
    return Copy(BpsAction::TargetCopy, target_relative_, from, length);
  }

  // New bytes: TargetReads, and a TargetCopy for the rest of each long run of one byte. Such a
  // run holds eight bytes from a multiple of eight on, so only those are tried.
  PatchOutcome Literal(std::span<const uint8_t> bytes) {
    static_assert(kBpsMinRun >= 2 * 8 - 1);
    size_t literal = 0;
    PatchOutcome outcome = PatchOutcome::Done;
    for (size_t i = 0; i + 8 <= bytes.size() && outcome == PatchOutcome::Done;) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      uint8_t byte = bytes[i];
      if (word != byte * uint64_t{0x0101010101010101}) {
        i += 8;
        continue;
      }
      size_t start = i;
      while (start > literal && bytes[start - 1] == byte) --start;
      size_t end = i + 8;
      while (end < bytes.size() && bytes[end] == byte) ++end;
      i += 8;
      if (end - start < kBpsMinRun) continue;
      // The run's first byte is read, the others copied from the one before each.
      outcome = TargetRead(bytes.subspan(literal, start + 1 - literal));
      if (outcome == PatchOutcome::Done) outcome = TargetCopy(written_ - 1, end - start - 1);
      literal = end;
      i = (end + 7) / 8 * 8;
    }
    if (outcome == PatchOutcome::Done) outcome = TargetRead(bytes.subspan(literal));
    return outcome;
  }

 private:
  PatchOutcome Action(BpsAction action, uint64_t length) {
    uint64_t number = (length - 1) << 2 | static_cast<uint8_t>(action);
    return Failed(writer_.WriteNumber(number)) ? PatchOutcome::WriteFailed : PatchOutcome::Done;
  }

  PatchOutcome TargetRead(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return PatchOutcome::Done;
    PatchOutcome outcome = Action(BpsAction::TargetRead, bytes.size());
    if (outcome != PatchOutcome::Done) return outcome;
    if (Failed(writer_.Write(bytes))) return PatchOutcome::WriteFailed;
    written_ += bytes.size();
    return PatchOutcome::Done;
  }

  // A copy of length bytes from from; relative is where its offset moves from.
  PatchOutcome Copy(BpsAction action, uint64_t& relative, uint64_t from, uint64_t length) {
    PatchOutcome outcome = Action(action, length);
    if (outcome != PatchOutcome::Done) return outcome;
    bool back = from < relative;
    uint64_t distance = back ? relative - from : from - relative;
    if (Failed(writer_.WriteNumber(distance << 1 | (back ? 1 : 0)))) {
      return PatchOutcome::WriteFailed;
    }
    relative = from + length;
    written_ += length;
    return PatchOutcome::Done;
  }

  PatchWriter& writer_;
  uint64_t written_ = 0;          // target bytes the written actions make
  uint64_t source_relative_ = 0;  // where the next SourceCopy's offset moves from
  uint64_t target_relative_ = 0;  // where the next TargetCopy's offset moves from
};

// Whether any of the eight bytes at a is equal to the one at the same place of b.
inline bool AnyEqual(const uint8_t* a, const uint8_t* b) {
  uint64_t x;
  uint64_t y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  uint64_t differ = x ^ y;  // a zero byte where they are equal
  return ((differ - 0x0101010101010101) & ~differ & 0x8080808080808080) != 0;
}

class BpsMaker {
 public:
  BpsMaker(InputFile& original, InputFile& modified, PatchWriter& writer, WorkProgress& progress)
      : original_(original),
        modified_(modified),
        progress_(progress),
        actions_(writer),
        block_size_(std::min(PatchBlockSize(progress), kReadBlock)),
        source_view_(original, std::min(block_size_, kViewBlock), PatchOutcome::OriginalChanged),
        target_view_(modified, std::min(block_size_, kViewBlock), PatchOutcome::ModifiedChanged),
        source_stride_(WindowStride(original.Size(), kSourceWindows)),
        target_stride_(std::max(source_stride_, WindowStride(modified.Size(), UINT32_MAX - 1))),
        source_windows_(
            static_cast<size_t>(std::min(kSourceWindows, original.Size() / source_stride_ + 1))) {
    literal_.reserve(kLiteralRoom);
    window_hashes_.reserve(source_windows_);
    look_ahead_.First = std::max<size_t>(look_ahead_.First, 1);
    look_ahead_.Most = std::max(look_ahead_.Most, look_ahead_.First);
    table_piece_ = look_ahead_.First;
  }

  PatchOutcome Run(FileSums& sums) {
    PatchOutcome outcome = ReadBoth(sums);
    if (outcome == PatchOutcome::Done) outcome = ScanModified();
    if (outcome == PatchOutcome::Done) outcome = EndCopy();
    if (outcome == PatchOutcome::Done) outcome = WriteLiteral(literal_.size());
    return outcome;
  }

 private:
  enum class Origin { Source, Target };

  // A copy being found: length bytes from the target's at, equal to the bytes at from of the
  // source or of the target.
  struct Copy {
    Origin Kind = Origin::Source;
    uint64_t From = 0;
    uint64_t At = 0;
    uint64_t Length = 0;
  };

  // What the first pass found in a stretch of both files.
  struct StretchSums {
    PatchOutcome Outcome = PatchOutcome::Done;
    uint32_t Original = 0;  // the CRC-32 of the original's bytes in the stretch
    uint32_t Modified = 0;
    uint64_t OriginalLength = 0;
    uint64_t ModifiedLength = 0;
    uint64_t FailedAt = 0;  // the read that failed, if one did
    size_t FailedLength = 0;
  };

  // Reads both files side by side for their CRC-32s and the hashes of the original's windows
  // at every stride, and marks the blocks of the modified file equal to the original's at the
  // same offset: a copy along those offsets takes them in without reading them again. The files
  // go in stretches shared out among threads, each stretch summed on its own and the sums put
  // together in order; the caller's thread counts the progress of them all.
  PatchOutcome ReadBoth(FileSums& sums) {
    uint64_t longer = std::max(original_.Size(), modified_.Size());
    uint64_t stretch = std::max<uint64_t>(1, first_pass_.Stretch / block_size_) * block_size_;
    auto stretches = static_cast<size_t>((longer + stretch - 1) / stretch);
    unsigned readers = 1;
    if (longer >= first_pass_.ReadersFrom) {
      readers =
          first_pass_.Readers > 0 ? first_pass_.Readers : WorkerCount(BpsFirstPass::kMostReaders);
      readers = static_cast<unsigned>(std::clamp<size_t>(stretches, 1, readers));
    }
    readers_ = readers;
    same_.assign(static_cast<size_t>((modified_.Size() + block_size_ - 1) / block_size_), 0);
    uint64_t size = original_.Size();
    window_hashes_.assign(
        static_cast<size_t>(size >= kMatchWindow ? (size - kMatchWindow) / source_stride_ + 1 : 0),
        0);
    std::vector<StretchSums> found(stretches);
    std::atomic<size_t> next{0};
    std::atomic<bool> halt{false};
    std::atomic<uint64_t> done{0};  // the original's bytes read
    uint64_t counted = 0;           // of them, those the progress has
    bool stopped = false;
    RunOnWorkers(readers, [&](unsigned reader) {
      AlignedBlock old_block(std::min(kFirstPassPiece, block_size_) + kMatchWindow - 1);
      AlignedBlock new_block(std::min(kFirstPassPiece, block_size_));
      auto count = [&](uint64_t bytes) {
        uint64_t now = done.fetch_add(bytes) + bytes;
        if (reader != 0 || now == counted) return true;
        stopped = Failed(progress_.Add(now - counted));
        counted = now;
        return !stopped;
      };
      for (size_t number; !halt.load() && (number = next++) < stretches;) {
        uint64_t start = number * stretch;
        found[number].Outcome = ReadStretch(start, std::min(longer, start + stretch), old_block,
                                            new_block, found[number], halt, count);
        if (found[number].Outcome != PatchOutcome::Done) halt.store(true);
      }
    });
    if (stopped) return PatchOutcome::Stopped;
    for (const StretchSums& each : found) {
      if (each.Outcome != PatchOutcome::Done) {
        // The file says why its last read failed, and the other threads' reads came after: the
        // failed one is made again alone.
        if (readers > 1) {
          InputFile& file = each.Outcome == PatchOutcome::OriginalChanged ? original_ : modified_;
          AlignedBlock again(each.FailedLength);
          [[maybe_unused]] Status status =
              file.ReadAt(each.FailedAt, again.first(each.FailedLength));
        }
        return each.Outcome;
      }
      sums.Original = Crc32Combine(sums.Original, each.Original, each.OriginalLength);
      sums.Modified = Crc32Combine(sums.Modified, each.Modified, each.ModifiedLength);
    }
    if (done.load() > counted && Failed(progress_.Add(done.load() - counted))) {
      return PatchOutcome::Stopped;
    }
    return PatchOutcome::Done;
  }

  // The first pass over the blocks from start to end of both files, a piece at a time; false
  // from count (which takes the original's bytes read) stops it. A halt (another stretch failed)
  // leaves it unfinished.
  PatchOutcome ReadStretch(uint64_t start, uint64_t end, AlignedBlock& old_block,
                           AlignedBlock& new_block, StretchSums& sums,
                           const std::atomic<bool>& halt,
                           const std::function<bool(uint64_t)>& count) {
    uint64_t original_size = original_.Size();
    uint64_t modified_size = modified_.Size();
    size_t piece = std::min(kFirstPassPiece, block_size_);
    // A read of the piece at here; one that fails is kept, to be made again alone.
    auto read = [&](InputFile& file, uint64_t here, std::span<uint8_t> into) {
      if (!Failed(file.ReadAt(here, into))) return true;
      sums.FailedAt = here;
      sums.FailedLength = into.size();
      return false;
    };
    for (uint64_t at = start; at < end && !halt.load(std::memory_order_relaxed);
         at += block_size_) {
      size_t old_length =
          at < original_size
              ? static_cast<size_t>(std::min<uint64_t>(block_size_, original_size - at))
              : 0;
      size_t new_length =
          at < modified_size
              ? static_cast<size_t>(std::min<uint64_t>(block_size_, modified_size - at))
              : 0;
      bool same = old_length > 0 && new_length == old_length;
      for (size_t inside = 0; inside < std::max(old_length, new_length); inside += piece) {
        uint64_t here = at + inside;
        size_t old_piece = inside < old_length ? std::min(piece, old_length - inside) : 0;
        size_t new_piece = inside < new_length ? std::min(piece, new_length - inside) : 0;
        if (old_piece > 0) {
          // The piece, and the rest of the windows that start in it.
          auto with_windows = static_cast<size_t>(
              std::min<uint64_t>(old_piece + kMatchWindow - 1, original_size - here));
          if (!read(original_, here, old_block.first(with_windows))) {
            return PatchOutcome::OriginalChanged;
          }
          sums.Original = Crc32(sums.Original, old_block.first(old_piece));
          sums.OriginalLength += old_piece;
          HashWindows(old_block.data(), here, old_piece);
        }
        if (new_piece > 0) {
          if (!read(modified_, here, new_block.first(new_piece))) {
            return PatchOutcome::ModifiedChanged;
          }
          sums.Modified = Crc32(sums.Modified, new_block.first(new_piece));
          sums.ModifiedLength += new_piece;
          same = same && std::memcmp(new_block.data(), old_block.data(), new_piece) == 0;
        }
      }
      if (same) same_[static_cast<size_t>(at / block_size_)] = 1;
      if (!count(old_length)) return PatchOutcome::Stopped;
    }
    return PatchOutcome::Done;
  }

  // Hashes the original's windows that start in its length bytes at bytes, from start on; the
  // bytes go on to the end of those windows.
  void HashWindows(const uint8_t* bytes, uint64_t start, size_t length) {
    uint64_t size = original_.Size();
    uint64_t window = (start + source_stride_ - 1) / source_stride_ * source_stride_;
    for (; window < start + length && size - window >= kMatchWindow; window += source_stride_) {
      window_hashes_[static_cast<size_t>(window / source_stride_)] =
          WindowHash(bytes + (window - start));
    }
  }

  // The indexes, made at their first use, which a file changed in place may never come to: of
  // the original's window hashes, and empty for the target.
  void MakeIndexes() {
    if (source_index_) return;
    source_index_.emplace(source_windows_);
    for (size_t i = 0; i < window_hashes_.size(); ++i) {
      [[maybe_unused]] bool added = source_index_->Add(window_hashes_[i], static_cast<uint32_t>(i));
      // The stride keeps the windows within the index's room.
    }
    std::vector<uint64_t>().swap(window_hashes_);
    target_index_.emplace(
        static_cast<size_t>(std::min(kTargetWindows, modified_.Size() / target_stride_ + 1)));
  }

  // Reads the modified file from its start, growing copies and looking for new ones; a block
  // equal to the original's at its offset is taken in by a copy along those offsets unread.
  PatchOutcome ScanModified() {
    uint64_t size = modified_.Size();
    AlignedBlock block(block_size_);
    std::vector<size_t> changed;
    for (size_t number = 0; number < same_.size(); ++number) {
      if (!same_[number]) changed.push_back(number);
    }
    if (look_ahead_.Table && readers_ > 1 && changed.size() >= kAheadFrom) {
      MakeIndexes();
      ahead_.emplace(modified_, std::move(changed), block_size_, kBpsLookStep, *source_index_,
                     *target_index_, std::min(readers_ - 1, kMostAhead));
    }
    for (uint64_t position = 0; position < size;) {
      size_t length = static_cast<size_t>(std::min<uint64_t>(block_size_, size - position));
      if (copying_ && copy_.Kind == Origin::Source && copy_.From + copy_.Length == position &&
          same_[static_cast<size_t>(position / block_size_)]) {
        copy_.Length += length;
        at_ += length;
      } else {
        std::span<const uint8_t> bytes;
        if (ahead_) {
          // The table of the block before goes with its block.
          table_.Count = 0;
          block_table_ = ahead_->Take(static_cast<size_t>(position / block_size_));
          if (block_table_ != nullptr && !block_table_->Read) block_table_ = nullptr;
        }
        if (block_table_ != nullptr) {
          bytes = block_table_->Bytes;
        } else {
          // Also a block that could not be read ahead: the read here says why.
          if (Failed(modified_.ReadAt(position, block.first(length)))) {
            return PatchOutcome::ModifiedChanged;
          }
          bytes = block.first(length);
        }
        while (!bytes.empty()) {
          size_t used = 0;
          PatchOutcome outcome = copying_ ? Grow(bytes, used) : Search(bytes, used);
          if (outcome != PatchOutcome::Done) return outcome;
          bytes = bytes.subspan(used);
          at_ += used;
        }
      }
      position += length;
      if (Failed(progress_.Add(length))) return PatchOutcome::Stopped;
    }
    return PatchOutcome::Done;
  }

  // Grows the copy over the bytes that go on as its file does; ends it at the first that
  // doesn't.
  PatchOutcome Grow(std::span<const uint8_t> bytes, size_t& used) {
    FileView& view = copy_.Kind == Origin::Source ? source_view_ : target_view_;
    while (used < bytes.size()) {
      std::span<const uint8_t> have;
      PatchOutcome outcome = view.Bytes(copy_.From + copy_.Length, have);
      if (outcome != PatchOutcome::Done) return outcome;
      size_t piece = std::min(have.size(), bytes.size() - used);
      size_t same = EqualPrefix(have.data(), bytes.data() + used, piece);
      used += same;
      copy_.Length += same;
      if (same < piece || piece == 0) return EndCopy();
    }
    return PatchOutcome::Done;
  }

  // Writes the copy, if any; what follows is collected until a copy is found again.
  PatchOutcome EndCopy() {
    if (!copying_) return PatchOutcome::Done;
    copying_ = false;
    equal_run_ = 0;
    line_ = {};
    if (copy_.Length == 0) return PatchOutcome::Done;
    if (copy_.Kind == Origin::Target) return actions_.TargetCopy(copy_.From, copy_.Length);
    line_shift_ = copy_.From - copy_.At;
    if (copy_.From == copy_.At) return actions_.SourceRead(copy_.Length);
    return actions_.SourceCopy(copy_.From, copy_.Length);
  }

  // Collects bytes until a copy starts; used is how many it took, the copy's included. The
  // bytes are first run along the last source copy's line, to the first that takes it up again;
  // the windows before it are then looked up in order, and the bytes between two lookups are
  // collected at once.
  PatchOutcome Search(std::span<const uint8_t> bytes, size_t& used) {
    size_t resume = 0;
    PatchOutcome outcome = LineResumes(bytes, resume);
    if (outcome != PatchOutcome::Done) return outcome;
    size_t end = resume < bytes.size() ? resume + 1 : bytes.size();
    // The first of bytes past the windows looked up one by one.
    size_t dense = literal_.size() < kDenseLiterals ? kDenseLiterals - literal_.size() : 0;
    LookAhead ahead;
    for (size_t i = 0; i < end;) {
      size_t look = NextLook(i, resume, dense);
      if (look_ahead_.Table && look >= dense && look < resume) {
        look = PassLooks(bytes, look, resume);
      }
      size_t piece = std::min(look < resume ? look + 1 : end, i + (kLiteralRoom - literal_.size()));
      literal_.insert(literal_.end(), bytes.begin() + static_cast<ptrdiff_t>(i),
                      bytes.begin() + static_cast<ptrdiff_t>(piece));
      i = piece;
      if (literal_.size() >= kLiteralRoom && i <= resume) {
        outcome = WriteLiteral(literal_.size() - kBpsTargetKeep);
        if (outcome != PatchOutcome::Done) return outcome;
      }
      if (look + 1 != i || look >= resume) continue;
      bool found = false;
      uint64_t hash;
      if (look + 1 >= kMatchWindow && TableHolds(at_ + look + 1 - kMatchWindow)) {
        hash = WindowHash(LastWindow());
      } else {
        hash = ahead.Hash(*this, bytes, look, resume, dense);
      }
      outcome = LookUp(at_ + i - kMatchWindow, hash, found);
      if (outcome != PatchOutcome::Done) return outcome;
      if (found) {
        used = i;
        return PatchOutcome::Done;
      }
    }
    used = end;
    if (resume == bytes.size()) return PatchOutcome::Done;
    uint64_t back = kBpsShortGap - 1;
    uint64_t at = at_ + resume;
    return StartCopy({Origin::Source, at + line_shift_ - back, at - back, kBpsShortGap}, false);
  }

  // The first of bytes that makes kBpsShortGap equal bytes on the last source copy's line (a
  // change in place ends there, or bytes that moved go on), or bytes.size().
  PatchOutcome LineResumes(std::span<const uint8_t> bytes, size_t& resume) {
    uint64_t source_size = original_.Size();
    resume = bytes.size();
    for (size_t k = 0; k < bytes.size();) {
      uint64_t on_line = at_ + k + line_shift_;
      if (on_line >= source_size) {
        equal_run_ = 0;  // and so for every later byte
        return PatchOutcome::Done;
      }
      if (on_line - line_start_ >= line_.size()) {
        PatchOutcome outcome = source_view_.Bytes(on_line, line_);
        if (outcome != PatchOutcome::Done) return outcome;
        line_start_ = on_line;
      }
      size_t inside = static_cast<size_t>(on_line - line_start_);
      size_t length = std::min(bytes.size() - k, line_.size() - inside);
      const uint8_t* line = line_.data() + inside;
      const uint8_t* next = bytes.data() + k;
      size_t run = equal_run_;
      for (size_t j = 0; j < length; ++j) {
        // Eight bytes none of which equals the line's beside it end every run: passed at once.
        while (run == 0 && j + 8 <= length && !AnyEqual(line + j, next + j)) j += 8;
        if (j == length) break;
        run = line[j] == next[j] ? run + 1 : 0;
        if (run == kBpsShortGap) {
          equal_run_ = run;
          resume = k + j;
          return PatchOutcome::Done;
        }
      }
      equal_run_ = run;
      k += length;
    }
    return PatchOutcome::Done;
  }

  // The first of the bytes from the i-th on, before the limit-th, whose window (the one that
  // ends with it) is looked up, or limit: only once a few hundred are collected, then each one
  // before the dense-th, and past it those that start at every kBpsLookStep-th offset of the
  // target or at its index's stride.
  size_t NextLook(size_t i, size_t limit, size_t dense) const {
    size_t collected = literal_.size();
    size_t first = i;
    if (collected + kMatchWindow < kBpsLookAfter) first += kBpsLookAfter - kMatchWindow - collected;
    return StepLook(first, limit, dense);
  }

  // The same once enough are collected.
  size_t StepLook(size_t first, size_t limit, size_t dense) const {
    if (first >= limit) return limit;
    if (first < dense) return first;
    uint64_t start = at_ + first + 1 - kMatchWindow;
    uint64_t to_step = (kBpsLookStep - start % kBpsLookStep) % kBpsLookStep;
    uint64_t to_stride = (target_stride_ - (start & (target_stride_ - 1))) & (target_stride_ - 1);
    uint64_t look = first + std::min(to_step, to_stride);
    return look < limit ? static_cast<size_t>(look) : limit;
  }

  // The hashes of the next windows of a block to be looked up, worked out a few at a time with
  // the index's words for them asked of memory: nearly all are found nowhere, and the time
  // of a lookup is the wait for those words.
  class LookAhead {
   public:
    // The hash of the window that ends with the look-th of bytes, the limit-th the first not
    // looked up.
    uint64_t Hash(BpsMaker& maker, std::span<const uint8_t> bytes, size_t look, size_t limit,
                  size_t dense) {
      maker.MakeIndexes();
      if (look + 1 < kMatchWindow) return WindowHash(maker.LastWindow());
      if (next_ == count_ || looks_[next_] != look) {
        next_ = 0;
        count_ = 0;
        for (size_t at = look; at < limit && count_ < kCount;
             at = maker.StepLook(at + 1, limit, dense)) {
          looks_[count_] = at;
          hashes_[count_] = WindowHash(bytes.data() + at + 1 - kMatchWindow);
          maker.source_index_->Prefetch(hashes_[count_]);
          maker.target_index_->Prefetch(hashes_[count_]);
          ++count_;
        }
      }
      return hashes_[next_++];
    }

   private:
    static constexpr size_t kCount = 16;
    size_t looks_[kCount] = {};
    uint64_t hashes_[kCount] = {};
    size_t count_ = 0;
    size_t next_ = 0;
  };

  const uint8_t* LastWindow() const { return literal_.data() + literal_.size() - kMatchWindow; }

  // The first of the bytes from the look-th on, before the limit-th, whose window would be
  // looked up past the first windows (a window at every kBpsLookStep-th offset or at the stride),
  // and that an index may hold or that goes into the target's index; or limit. The windows
  // passed would be found in neither index, and would add nothing to them.
  size_t PassLooks(std::span<const uint8_t> bytes, size_t look, size_t limit) {
    MakeIndexes();
    if (look + 1 < kMatchWindow) return look;
    uint64_t start = at_ + look + 1 - kMatchWindow;
    uint64_t end = at_ + limit + 1 - kMatchWindow;
    uint64_t mask = target_stride_ - 1;
    while ((start & mask) != 0) {
      // A window at a multiple of kBpsLookStep, then each kBpsLookStep further on, up to the
      // next at the stride.
      if (!TableHolds(start) && !TakeBlockTable(start) && !FillTable(bytes, start, end)) break;
      uint64_t next_stride = (start | mask) + 1;
      uint64_t stop = std::min({end, next_stride, table_.First + table_.Count * kBpsLookStep});
      size_t k = static_cast<size_t>((start - table_.First) / kBpsLookStep);
      const uint32_t* keys = table_.Keys;
      while (start < stop && (keys[k] & BlocksAhead::kInSource) == 0 &&
             !target_index_->MayHoldKey(keys[k])) {
        start += kBpsLookStep;
        ++k;
      }
      if (start < stop) break;
      if (next_stride < end && start >= next_stride) {
        start = next_stride;
        break;
      }
      if (start >= end) return limit;
    }
    return static_cast<size_t>(start - at_) + kMatchWindow - 1;
  }

  // Whether the table holds the window that starts at the target's start.
  bool TableHolds(uint64_t start) const {
    return start >= table_.First && (start - table_.First) % kBpsLookStep == 0 &&
           (start - table_.First) / kBpsLookStep < table_.Count;
  }

  // Makes the keys of the block read ahead the table, when they hold the window that starts at
  // the target's start.
  bool TakeBlockTable(uint64_t start) {
    if (block_table_ == nullptr) return false;
    const BlocksAhead::Block& block = ahead_->Keys();
    if (start < block.First || (start - block.First) % kBpsLookStep != 0 ||
        (start - block.First) / kBpsLookStep >= block.Count) {
      return false;
    }
    table_.First = block.First;
    table_.Count = block.Count;
    table_.Keys = block.Keys;
    return true;
  }

  // Hashes the windows of bytes from the one at the target's start on, each kBpsLookStep
  // further on, before the one at end; false when none of them lies wholly in bytes.
  bool FillTable(std::span<const uint8_t> bytes, uint64_t start, uint64_t end) {
    if (bytes.size() < kMatchWindow) return false;
    uint64_t past = std::min(end, at_ + bytes.size() - kMatchWindow + 1);
    if (start >= past) return false;
    size_t count = static_cast<size_t>(
        std::min<uint64_t>(table_piece_, (past - start + kBpsLookStep - 1) / kBpsLookStep));
    table_piece_ = std::min(table_piece_ * 2, look_ahead_.Most);
    table_.First = start;
    table_.Count = count;
    table_.OwnKeys.resize(count);
    const uint8_t* first = bytes.data() + (start - at_);
    for (size_t k = 0; k < count; ++k) {
      uint64_t value = WindowHash(first + k * kBpsLookStep);
      table_.OwnKeys[k] = target_index_->MarkKey(value) |
                          (source_index_->MayHold(value) ? BlocksAhead::kInSource : 0);
    }
    table_.Keys = table_.OwnKeys.data();
    return true;
  }

  // Looks the window of the last collected bytes, which starts at the target's start and has
  // the hash, up in the indexes; starts the copy it finds.
  PatchOutcome LookUp(uint64_t start, uint64_t hash, bool& found) {
    std::span<const uint8_t> window(LastWindow(), kMatchWindow);
    uint32_t number;
    if (source_index_->Find(hash, number)) {
      uint64_t from = uint64_t{number} * source_stride_;
      PatchOutcome outcome = source_view_.Holds(from, window, found);
      line_ = {};  // the view may have read over the line's bytes
      if (outcome != PatchOutcome::Done) return outcome;
      if (found) return StartCopy({Origin::Source, from, start, kMatchWindow}, true);
    }
    if (target_index_->Find(hash, number)) {
      uint64_t from = uint64_t{number} * target_stride_;
      PatchOutcome outcome = target_view_.Holds(from, window, found);
      if (outcome != PatchOutcome::Done) return outcome;
      if (found) return StartCopy({Origin::Target, from, start, kMatchWindow}, true);
    }
    if ((start & (target_stride_ - 1)) == 0) {
      [[maybe_unused]] bool added =
          target_index_->Add(hash, static_cast<uint32_t>(start / target_stride_));
      // A full index of the target leaves later windows out: they are found in no copy.
    }
    return PatchOutcome::Done;
  }

  // Starts copy, whose bytes end the collected ones; a copy found by its window takes in the
  // equal bytes before it too. The bytes collected before it are written.
  PatchOutcome StartCopy(Copy copy, bool backwards) {
    size_t kept = literal_.size() - static_cast<size_t>(copy.Length);
    if (backwards) {
      FileView& view = copy.Kind == Origin::Source ? source_view_ : target_view_;
      line_ = {};
      while (kept > 0 && copy.From > 0) {
        std::span<const uint8_t> before;
        PatchOutcome outcome = view.Bytes(copy.From - 1, before);
        if (outcome != PatchOutcome::Done) return outcome;
        if (before[0] != literal_[kept - 1]) break;
        --kept;
        --copy.From;
        --copy.At;
        ++copy.Length;
      }
    }
    PatchOutcome outcome = WriteLiteral(kept);
    literal_.clear();
    table_piece_ = look_ahead_.First;
    copy_ = copy;
    copying_ = true;
    return outcome;
  }

  // Writes the first length collected bytes.
  PatchOutcome WriteLiteral(size_t length) {
    PatchOutcome outcome = actions_.Literal(std::span<const uint8_t>(literal_.data(), length));
    literal_.erase(literal_.begin(), literal_.begin() + static_cast<ptrdiff_t>(length));
    return outcome;
  }

  InputFile& original_;
  InputFile& modified_;
  WorkProgress& progress_;
  BpsActions actions_;
  size_t block_size_;
  FileView source_view_;
  FileView target_view_;  // the modified file's bytes before the ones read, for TargetCopies
  uint64_t source_stride_;
  uint64_t target_stride_;
  size_t source_windows_;                // the windows of the original there are
  std::vector<uint64_t> window_hashes_;  // theirs, until the indexes are made
  std::optional<WindowIndex> source_index_;
  std::optional<WindowIndex> target_index_;
  // For each block of the modified file: 1 when equal to the original's (a byte each, as the
  // first pass's threads mark their blocks at once).
  std::vector<uint8_t> same_;

  uint64_t at_ = 0;  // the target's offset of the next byte to take
  bool copying_ = true;
  Copy copy_;                      // while copying_; the first is a SourceRead from 0
  std::vector<uint8_t> literal_;   // the bytes collected, which end just before at_
  uint64_t line_shift_ = 0;        // the last source copy's offset less its target's
  std::span<const uint8_t> line_;  // bytes of the original from line_start_ on
  uint64_t line_start_ = 0;
  size_t equal_run_ = 0;  // the last collected bytes equal to the line's

  // The keys of the windows of new bytes that start at multiples of kBpsLookStep, made ahead
  // of their lookups: whether the original's index may hold each, and where the target's
  // index would mark it.
  struct LookTable {
    uint64_t First = 0;  // the target's offset of the first window
    size_t Count = 0;
    // As BlocksAhead's keys, OwnKeys or the block table's; those made here have kInSource
    // where the original's index may hold the hash.
    const uint32_t* Keys = nullptr;
    std::vector<uint32_t> OwnKeys;
  };
  BpsLookAhead look_ahead_ = BpsLookAheadSettings();
  BpsFirstPass first_pass_ = BpsFirstPassSettings();
  LookTable table_;
  // The blocks of new bytes read ahead, if they are, and the one being scanned (null when it
  // was not read ahead).
  std::optional<BlocksAhead> ahead_;
  const BlocksAhead::Block* block_table_ = nullptr;
  unsigned readers_ = 1;    // the threads of the first pass
  size_t table_piece_ = 0;  // the windows the next table holds at most
};

}  // namespace

BpsLookAhead& BpsLookAheadSettings() {
  static BpsLookAhead settings;
  return settings;
}

BpsFirstPass& BpsFirstPassSettings() {
  static BpsFirstPass settings;
  return settings;
}

PatchOutcome MakeBps(InputFile& original, InputFile& modified, OutputFile& out,
                     WorkProgress& progress, std::span<const uint8_t> metadata) {
  PatchWriter writer(out);
  if (Failed(writer.Write(kBpsHeader)) || Failed(writer.WriteNumber(original.Size())) ||
      Failed(writer.WriteNumber(modified.Size())) || Failed(writer.WriteNumber(metadata.size())) ||
      Failed(writer.Write(metadata))) {
    return PatchOutcome::WriteFailed;
  }
  FileSums sums;
  PatchOutcome outcome = BpsMaker(original, modified, writer, progress).Run(sums);
  if (outcome != PatchOutcome::Done) return outcome;
  if (Failed(writer.WriteLittleEndian32(sums.Original)) ||
      Failed(writer.WriteLittleEndian32(sums.Modified)) ||
      Failed(writer.WriteLittleEndian32(writer.Crc())) || Failed(writer.Flush())) {
    return PatchOutcome::WriteFailed;
  }
  return PatchOutcome::Done;
}

}  // namespace varnoke
