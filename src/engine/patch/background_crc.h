// The CRC-32 of a stream of blocks, worked out on a thread of its own while the caller reads
// the next blocks: summing a file takes about as long as reading it from the cache.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace varnoke {

class BackgroundCrc {
 public:
  BackgroundCrc();
  // Stops the thread; blocks not yet summed are dropped.
  ~BackgroundCrc();
  BackgroundCrc(const BackgroundCrc&) = delete;
  BackgroundCrc& operator=(const BackgroundCrc&) = delete;

  // Hands over the next block of the stream; its bytes must stay as they are until
  // WaitFor(count) has returned for a count past it.
  void Add(std::span<const uint8_t> bytes);
  // Waits until the first count blocks handed over (all of them, when fewer) are summed.
  void WaitFor(uint64_t count);
  // Waits for every block handed over; the CRC-32 of them all.
  uint32_t Sum();

 private:
  void Run();

  std::mutex lock_;
  std::condition_variable work_;    // a block handed over, or the stop: the worker waits
  std::condition_variable summed_changed_;  // a block summed: the caller waits
  std::deque<std::span<const uint8_t>> waiting_;
  uint64_t added_ = 0;   // written by the caller's thread only
  uint64_t summed_ = 0;  // under lock_
  uint32_t crc_ = 0;     // under lock_
  bool stop_ = false;    // under lock_
  std::thread worker_;
};

// The same, with the blocks summed each on its own by several threads and the sums put
// together in order: a stream read faster than one thread sums it.
class ParallelCrc {
 public:
  // No threads: each block is summed as it is handed over.
  explicit ParallelCrc(unsigned threads);
  // Stops the threads; blocks not yet summed are dropped.
  ~ParallelCrc();
  ParallelCrc(const ParallelCrc&) = delete;
  ParallelCrc& operator=(const ParallelCrc&) = delete;

  // As BackgroundCrc's.
  void Add(std::span<const uint8_t> bytes);
  void WaitFor(uint64_t count);
  uint32_t Sum();

 private:
  struct Summed {
    uint32_t Crc = 0;
    uint64_t Length = 0;
    bool Done = false;
  };
  void Run();

  std::mutex lock_;
  // Each kind of waiter waits on its own: a block handed over wakes one worker, not the
  // caller, and a block summed wakes the caller only when it waits.
  std::condition_variable work_;            // a block handed over, or the stop: workers wait
  std::condition_variable summed_changed_;  // blocks summed: the caller waits
  std::deque<std::span<const uint8_t>> waiting_;  // the blocks from taken_ on
  std::deque<Summed> summing_;                    // the blocks from summed_ on, under way
  uint64_t added_ = 0;                            // written by the caller's thread only
  uint64_t taken_ = 0;                            // under lock_: the blocks a thread has begun
  uint64_t summed_ = 0;                           // under lock_: the blocks put into crc_
  uint32_t crc_ = 0;                              // under lock_
  bool stop_ = false;                             // under lock_
  std::vector<std::thread> workers_;
};

}  // namespace varnoke
