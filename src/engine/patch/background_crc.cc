/*
 * Sums blocks on one worker thread: Add queues a span, Run takes the spans in order and publishes
 * the running CRC with the count of blocks summed, and WaitFor waits on that count.
 */
#include "engine/patch/background_crc.h"

#include "engine/patch/patch_stream.h"

namespace varnoke {

BackgroundCrc::BackgroundCrc() : worker_([this] { Run(); }) {}

BackgroundCrc::~BackgroundCrc() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, so that the worker can't miss it between testing its condition and going
    // to sleep.
    stop_ = true;
  }
  work_.notify_all();
  worker_.join();
}

void BackgroundCrc::Add(std::span<const uint8_t> bytes) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    waiting_.push_back(bytes);
  }
  ++added_;
  work_.notify_one();
}

void BackgroundCrc::WaitFor(uint64_t count) {
  // A count beyond the blocks added might never be reached, and the wait would not end.
  if (count > added_) count = added_;
  std::unique_lock<std::mutex> hold(lock_);
  summed_changed_.wait(hold, [&] { return summed_ >= count; });
}

uint32_t BackgroundCrc::Sum() {
  WaitFor(added_);
  std::lock_guard<std::mutex> hold(lock_);
  return crc_;
}

void BackgroundCrc::Run() {
  uint32_t crc = 0;
  for (;;) {
    std::span<const uint8_t> bytes;
    {
      std::unique_lock<std::mutex> hold(lock_);
      work_.wait(hold, [&] { return stop_ || !waiting_.empty(); });
      if (stop_) return;
      bytes = waiting_.front();
      waiting_.pop_front();
    }
    // Summed without the lock, so that Add can queue more meanwhile.
    crc = Crc32(crc, bytes);
    {
      std::lock_guard<std::mutex> hold(lock_);
      crc_ = crc;
      ++summed_;
    }
    summed_changed_.notify_one();
  }
}

}  // namespace varnoke
