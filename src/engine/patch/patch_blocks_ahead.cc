#include "engine/patch/patch_blocks_ahead.h"

#include <algorithm>
#include <system_error>

namespace varnoke {
namespace {

// A worker looks whether its block is given up after this many windows.
constexpr size_t kGiveUpCheck = 4096;

}  // namespace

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
  for (unsigned i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      break;  // fewer workers: the scan makes the keys no worker has begun
    }
  }
}

BlocksAhead::~BlocksAhead() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  for (Slot& slot : slots_) slot.GiveUp.store(true);
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

const BlocksAhead::Block* BlocksAhead::Take(size_t number) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (holding_) {
      // The block taken before is done with; the workers make keys ahead only while the scan
      // asks for them.
      slots_[(taken_ - 1) % slots_.size()].GiveUp.store(true);
      wanted_ = asked_;
      asked_ = false;
      holding_ = false;
    }
  }
  ReadAhead();
  std::lock_guard<std::mutex> hold(lock_);
  if (taken_ >= blocks_.size() || blocks_[taken_] != number) return nullptr;
  holding_ = true;
  return &slots_[taken_++ % slots_.size()].Given;
}

const BlocksAhead::Block& BlocksAhead::Keys() {
  Slot& slot = slots_[(taken_ - 1) % slots_.size()];
  std::unique_lock<std::mutex> hold(lock_);
  if (!asked_) {
    asked_ = true;
    wanted_ = true;
    changed_.notify_all();
  }
  // Made here when no worker has begun them.
  changed_.wait(hold, [&] { return slot.Keys != State::Working; });
  if (slot.Keys == State::Waiting) {
    slot.Keys = State::Working;
    hold.unlock();
    MakeKeys(slot, false);
    hold.lock();
    slot.Keys = State::Done;
  }
  return slot.Given;
}

void BlocksAhead::ReadAhead() {
  for (;;) {
    std::unique_lock<std::mutex> hold(lock_);
    if (read_ >= blocks_.size() || read_ >= taken_ + slots_.size()) return;
    Slot& slot = slots_[read_ % slots_.size()];
    // A worker still at the keys of the block the slot held stops soon, as it is given up.
    changed_.wait(hold, [&] { return slot.Keys != State::Working; });
    size_t sequence = read_;
    hold.unlock();
    uint64_t start = uint64_t{blocks_[sequence]} * block_size_;
    auto length = static_cast<size_t>(std::min<uint64_t>(block_size_, file_.Size() - start));
    if (!slot.Bytes) slot.Bytes = std::make_unique<AlignedBlock>(block_size_);
    slot.Start = start;
    slot.Given = {};
    slot.Given.Read = !Failed(file_.ReadAt(start, slot.Bytes->first(length)));
    if (slot.Given.Read) {
      slot.Given.Bytes = slot.Bytes->first(length);
      slot.Given.First = (start + step_ - 1) / step_ * step_;
    }
    slot.GiveUp.store(false);
    hold.lock();
    // A block that could not be read has no keys to make.
    slot.Keys = slot.Given.Read ? State::Waiting : State::Done;
    slot.Sequence = sequence;
    ++read_;
    changed_.notify_all();
  }
}

void BlocksAhead::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // The first block ahead of the scan whose keys nobody makes, while they are wanted.
    Slot* next = nullptr;
    changed_.wait(hold, [&] {
      if (stop_) return true;
      if (!wanted_) return false;
      for (size_t sequence = taken_; sequence < read_ && next == nullptr; ++sequence) {
        Slot& slot = slots_[sequence % slots_.size()];
        if (slot.Keys == State::Waiting && !slot.GiveUp.load()) next = &slot;
      }
      return next != nullptr;
    });
    if (stop_) return;
    next->Keys = State::Working;
    hold.unlock();
    bool made = MakeKeys(*next, true);
    hold.lock();
    next->Keys = made ? State::Done : State::Waiting;
    changed_.notify_all();
  }
}

bool BlocksAhead::MakeKeys(Slot& slot, bool may_give_up) {
  Block& block = slot.Given;
  uint64_t end = slot.Start + block.Bytes.size();
  size_t count = end >= block.First + kMatchWindow
                     ? static_cast<size_t>((end - kMatchWindow - block.First) / step_ + 1)
                     : 0;
  slot.Made.resize(count);
  const uint8_t* bytes = block.Bytes.data() + (block.First - slot.Start);
  for (size_t k = 0; k < count; ++k) {
    if (may_give_up && k % kGiveUpCheck == 0 && slot.GiveUp.load(std::memory_order_relaxed)) {
      return false;
    }
    uint64_t hash = WindowHash(bytes + k * step_);
    uint32_t window;
    slot.Made[k] = target_.MarkKey(hash) | (source_.Find(hash, window) ? kInSource : 0);
  }
  block.Count = count;
  block.Keys = slot.Made.data();
  return true;
}

}  // namespace varnoke
