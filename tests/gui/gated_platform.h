// The machine's platform, with a gate in long copies: a copy's blocks after the first wait
// until the test opens the gate, so a test can press Stop while a copy is surely in its middle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/native_platform.h"

namespace varnoke::gui::testing {

class GatedPlatform : public NativePlatform {
 public:
  // Lets the waiting and later blocks go.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override {
    std::unique_ptr<OutputFile> real = NativePlatform::CreateOutput(path, size, why);
    if (!real) return nullptr;
    return std::make_unique<GatedOutput>(*this, std::move(real));
  }

 private:
  class GatedOutput : public OutputFile {
   public:
    GatedOutput(GatedPlatform& gate, std::unique_ptr<OutputFile> real)
        : gate_(gate), real_(std::move(real)) {}
    Status Write(std::span<const uint8_t> bytes) override { return real_->Write(bytes); }
    Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
      if (offset > 0) gate_.Wait();
      return real_->CopyFrom(source, offset, length);
    }
    Status Commit() override { return real_->Commit(); }

   private:
    GatedPlatform& gate_;
    std::unique_ptr<OutputFile> real_;
  };

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Bounded, so that a test that never opens the gate fails instead of hanging.
    opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }

  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace varnoke::gui::testing
