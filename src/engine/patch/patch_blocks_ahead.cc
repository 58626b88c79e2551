#include "engine/patch/patch_blocks_ahead.h"

#include <algorithm>

namespace varnoke {

BlocksAhead::BlocksAhead(InputFile& file, std::vector<size_t> blocks, size_t block_size,
                         uint64_t step, const WindowIndex& source, const WindowIndex& target,
                         unsigned workers)
    : file_(file),
      blocks_(std::move(blocks)),
      block_size_(block_size),
      step_(step),
      source_(source),
      target_(target),
      // A block for each worker, and the one the scan holds.
      slots_(workers + 1) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Run(); });
}

BlocksAhead::~BlocksAhead() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  handed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

const BlocksAhead::Block* BlocksAhead::Take(size_t number) {
  // The block taken before is done with: its room takes the next block.
  ReadAhead();
  if (taken_ >= blocks_.size() || blocks_[taken_] != number) return nullptr;
  Slot& slot = slots_[taken_ % slots_.size()];
  ++taken_;
  std::unique_lock<std::mutex> hold(lock_);
  filled_.wait(hold, [&] { return slot.Ready; });
  return &slot.Made;
}

void BlocksAhead::ReadAhead() {
  size_t read;
  {
    std::lock_guard<std::mutex> hold(lock_);
    read = read_;
  }
  // The slot of the block read next is free once the one it held before is taken and done
  // with, as the block taken last is now.
  while (read < blocks_.size() && read < taken_ + slots_.size()) {
    Slot& slot = slots_[read % slots_.size()];
    uint64_t start = uint64_t{blocks_[read]} * block_size_;
    auto length = static_cast<size_t>(std::min<uint64_t>(block_size_, file_.Size() - start));
    if (!slot.Bytes) slot.Bytes = std::make_unique<AlignedBlock>(block_size_);
    slot.Start = start;
    slot.Made = {};
    slot.Made.Read = !Failed(file_.ReadAt(start, slot.Bytes->first(length)));
    if (slot.Made.Read) {
      slot.Made.Bytes = slot.Bytes->first(length);
      slot.Made.First = (start + step_ - 1) / step_ * step_;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      slot.Ready = false;
      read_ = ++read;
    }
    handed_.notify_one();
  }
}

void BlocksAhead::Run() {
  for (;;) {
    Slot* slot;
    {
      std::unique_lock<std::mutex> hold(lock_);
      handed_.wait(hold, [&] { return stop_ || next_ < read_; });
      if (stop_) return;
      slot = &slots_[next_++ % slots_.size()];
    }
    MakeKeys(*slot);
    {
      std::lock_guard<std::mutex> hold(lock_);
      slot->Ready = true;
    }
    filled_.notify_one();
  }
}

void BlocksAhead::MakeKeys(Slot& slot) {
  Block& block = slot.Made;
  if (!block.Read) return;
  uint64_t end = slot.Start + block.Bytes.size();
  size_t count = end >= block.First + kMatchWindow
                     ? static_cast<size_t>((end - kMatchWindow - block.First) / step_ + 1)
                     : 0;
  slot.Keys.resize(count);
  const uint8_t* bytes = block.Bytes.data() + (block.First - slot.Start);
  for (size_t k = 0; k < count; ++k) {
    uint64_t hash = WindowHash(bytes + k * step_);
    uint32_t window;
    slot.Keys[k] = target_.MarkKey(hash) | (source_.Find(hash, window) ? kInSource : 0);
  }
  block.Count = count;
  block.Keys = slot.Keys.data();
}

}  // namespace varnoke
