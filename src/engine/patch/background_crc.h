// The CRC-32 of a stream of blocks, worked out on a thread of its own while the caller reads
// the next blocks: summing a file takes about as long as reading it from the cache.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>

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
  std::condition_variable work_;            // a block handed over, or the stop: the worker waits
  std::condition_variable summed_changed_;  // a block summed: the caller waits
  std::deque<std::span<const uint8_t>> waiting_;
  uint64_t added_ = 0;   // written by the caller's thread only
  uint64_t summed_ = 0;  // under lock_
  uint32_t crc_ = 0;     // under lock_
  bool stop_ = false;    // under lock_
  std::thread worker_;
};

}  // namespace varnoke
