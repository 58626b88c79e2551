// The blocks of the modified file that the BPS maker's scan reads (those not equal to the
// original's at their offset), read a few ahead of the scan, each with a key for each of its
// windows that the scan may look up: whether the original's index holds the window's hash, and
// where the target's index would mark it. Working out the keys is nearly all of the scan's work
// on new bytes, and threads of their own share it, as it depends on the bytes, the original's
// index and the size of the target's alone. The blocks are read on the scan's thread, in
// order, so that a read that fails is the file's last one, whose reason it tells.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/aligned_block.h"
#include "engine/patch/patch_match.h"
#include "engine/platform.h"

namespace varnoke {

class BlocksAhead {
 public:
  // A window's key: kInSource when the original's index holds its hash, and the target
  // index's MarkKey of it.
  static constexpr uint32_t kInSource = uint32_t{1} << 31;
  static_assert(WindowIndex::kMarkKeyBits < 31);

  // A block read ahead: its bytes, and the keys of the windows that lie wholly in it and start
  // at the multiples of step of the file, from First on, step apart.
  struct Block {
    bool Read = false;  // false when the read failed: the scan reads the block again itself
    std::span<const uint8_t> Bytes;
    uint64_t First = 0;
    size_t Count = 0;
    const uint32_t* Keys = nullptr;
  };

  // The blocks of block_size bytes of file whose numbers are in blocks (in order), with their
  // keys worked out by workers threads; source must stay as it is meanwhile.
  BlocksAhead(InputFile& file, std::vector<size_t> blocks, size_t block_size, uint64_t step,
              const WindowIndex& source, const WindowIndex& target, unsigned workers);
  // Stops the threads; the blocks not taken are dropped.
  ~BlocksAhead();
  BlocksAhead(const BlocksAhead&) = delete;
  BlocksAhead& operator=(const BlocksAhead&) = delete;

  // The block of the number, with its keys; none for a number that is not among the blocks.
  // The numbers are taken in order, and a block taken stays as it is until the next Take,
  // which also reads the next blocks into the room it leaves.
  const Block* Take(size_t number);

 private:
  struct Slot {
    bool Ready = false;  // under lock_: its keys are worked out
    uint64_t Start = 0;  // the block's offset in the file
    std::unique_ptr<AlignedBlock> Bytes;
    std::vector<uint32_t> Keys;
    Block Made;
  };
  // Reads the blocks that there is room for, and hands them to the workers.
  void ReadAhead();
  void Run();
  void MakeKeys(Slot& slot);

  InputFile& file_;
  const std::vector<size_t> blocks_;
  const size_t block_size_;
  const uint64_t step_;
  const WindowIndex& source_;
  const WindowIndex& target_;  // its size only: the scan's thread adds to it
  std::vector<Slot> slots_;    // the block of the place p in blocks_ is in slots_[p % size]

  std::mutex lock_;
  std::condition_variable handed_;    // a block read, or the stop: workers wait
  std::condition_variable filled_;    // a block's keys worked out: the scan waits
  size_t read_ = 0;                   // under lock_: the blocks read
  size_t next_ = 0;                   // under lock_: the blocks a worker has begun
  bool stop_ = false;                 // under lock_
  size_t taken_ = 0;                  // the scan's thread only: the blocks taken
  std::vector<std::thread> workers_;  // last: they end before the rest goes
};

}  // namespace varnoke
