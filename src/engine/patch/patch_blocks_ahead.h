// The blocks of the modified file that the BPS maker's scan reads (those not equal to the
// original's at their offset), read a few ahead of the scan, and for each of its windows that
// the scan may look up a key: whether the original's index holds the window's hash, and where
// the target's index would mark it. Working out the keys is nearly all of the scan's work on
// new bytes, and threads of their own share it, as it depends on the bytes, the original's
// index and the size of the target's alone. While the scan goes on along a copy it needs no
// keys, and the threads make none until it asks for a block's keys again; a block whose keys
// no thread has begun has them made on the scan's thread. The blocks are read on the scan's
// thread, in order, so that a read that fails is the file's last one, whose reason it tells.
#pragma once

#include <atomic>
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

  // A block read ahead: its bytes, and (once Keys has given them) the keys of the windows that
  // lie wholly in it and start at the multiples of step of the file, from First on, step apart.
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

  // The block of the number, read; none for a number that is not among the blocks. The
  // numbers are taken in order, and a block taken stays as it is until the next Take, which
  // also reads the next blocks into the room it leaves.
  const Block* Take(size_t number);
  // The block taken last (by a Take that gave one), its keys made (Count and Keys filled in).
  const Block& Keys();

 private:
  enum class State { Waiting, Working, Done };  // of a block's keys
  struct Slot {
    State Keys = State::Waiting;      // under lock_
    uint64_t Sequence = 0;            // under lock_: the place in blocks_ of the block it holds
    std::atomic<bool> GiveUp{false};  // its block is done with: a worker stops making keys
    uint64_t Start = 0;               // the block's offset in the file
    std::unique_ptr<AlignedBlock> Bytes;
    std::vector<uint32_t> Made;  // the keys
    Block Given;
  };
  // Reads the blocks that there is room for.
  void ReadAhead();
  void Run();
  // Makes the slot's keys; false when given up (a worker's, may_give_up).
  bool MakeKeys(Slot& slot, bool may_give_up);

  InputFile& file_;
  const std::vector<size_t> blocks_;
  const size_t block_size_;
  const uint64_t step_;
  const WindowIndex& source_;
  const WindowIndex& target_;  // its size only: the scan's thread adds to it
  std::vector<Slot> slots_;    // the block of the place p in blocks_ is in slots_[p % size]

  std::mutex lock_;
  std::condition_variable changed_;   // a block read or given up, keys wanted or made, the stop
  size_t read_ = 0;                   // under lock_: the blocks read
  size_t taken_ = 0;                  // under lock_: the blocks taken
  bool wanted_ = true;                // under lock_: the scan asked for the last block's keys
  bool asked_ = false;                // under lock_: ... for the one it holds
  bool holding_ = false;              // under lock_: it holds the block taken last
  bool stop_ = false;                 // under lock_
  std::vector<std::thread> workers_;  // last: they end before the rest goes
};

}  // namespace varnoke
