#include "engine/patch/background_crc.h"

#include "engine/patch/patch_stream.h"

namespace varnoke {

BackgroundCrc::BackgroundCrc() : worker_([this] { Run(); }) {}

BackgroundCrc::~BackgroundCrc() {
  {
    std::lock_guard<std::mutex> hold(lock_);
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
    crc = Crc32(crc, bytes);
    {
      std::lock_guard<std::mutex> hold(lock_);
      crc_ = crc;
      ++summed_;
    }
    summed_changed_.notify_one();
  }
}

ParallelCrc::ParallelCrc(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Run(); });
}

ParallelCrc::~ParallelCrc() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelCrc::Add(std::span<const uint8_t> bytes) {
  if (workers_.empty()) {
    std::lock_guard<std::mutex> hold(lock_);
    crc_ = Crc32(crc_, bytes);
    ++summed_;
    ++added_;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    waiting_.push_back(bytes);
  }
  ++added_;
  work_.notify_one();
}

void ParallelCrc::WaitFor(uint64_t count) {
  if (count > added_) count = added_;
  std::unique_lock<std::mutex> hold(lock_);
  summed_changed_.wait(hold, [&] { return summed_ >= count; });
}

uint32_t ParallelCrc::Sum() {
  WaitFor(added_);
  std::lock_guard<std::mutex> hold(lock_);
  return crc_;
}

void ParallelCrc::Run() {
  for (;;) {
    std::span<const uint8_t> bytes;
    uint64_t number;
    {
      std::unique_lock<std::mutex> hold(lock_);
      work_.wait(hold, [&] { return stop_ || !waiting_.empty(); });
      if (stop_) return;
      bytes = waiting_.front();
      waiting_.pop_front();
      number = taken_++;
      summing_.emplace_back();
    }
    uint32_t crc = Crc32(0, bytes);
    {
      std::lock_guard<std::mutex> hold(lock_);
      summing_[number - summed_] = {crc, bytes.size(), true};
      // The blocks summed in order join the whole.
      while (!summing_.empty() && summing_.front().Done) {
        crc_ = Crc32Combine(crc_, summing_.front().Crc, summing_.front().Length);
        summing_.pop_front();
        ++summed_;
      }
    }
    summed_changed_.notify_one();
  }
}

}  // namespace varnoke
