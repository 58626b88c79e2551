/*
 * Wraps each output that the inner platform makes, so that a test's callbacks run around the real
 * work. Data goes straight to the inner output, and a successful write then passes through
 * Written, which keeps the running total and calls on_write. Commit calls on_commit first, while
 * the inner output is still uncommitted.
 */
#include "support/hooked_platform.h"

namespace varnoke::testing {
namespace {

class HookedOutput : public OutputFile {
 public:
  HookedOutput(HookedPlatform& platform, std::unique_ptr<OutputFile> inner, std::string path)
      : platform_(platform), inner_(std::move(inner)), path_(std::move(path)) {}
  Status Write(std::span<const uint8_t> bytes) override {
    return Written(inner_->Write(bytes), bytes.size());
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    return Written(inner_->CopyFrom(source, offset, length), length);
  }
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    return inner_->ReadBack(offset, out);
  }
  Status Commit() override {
    if (platform_.on_commit) platform_.on_commit(path_);
    return inner_->Commit();
  }

 private:
  // The inner write has already run when this is entered, as it is an argument of the call. A
  // failed one adds nothing and calls no hook; writes of 4 and 6 bytes report 4, then 10.
  Status Written(Status status, uint64_t bytes) {
    if (Failed(status)) return status;
    written_ += bytes;
    if (platform_.on_write) platform_.on_write(path_, written_);
    return status;
  }

  // Hooks are looked up here at each call, so one set after the output was made still runs; the
  // platform must outlive its outputs.
  HookedPlatform& platform_;
  std::unique_ptr<OutputFile> inner_;
  std::string path_;
  uint64_t written_ = 0;
};

}  // namespace

std::unique_ptr<OutputFile> HookedPlatform::CreateOutput(const std::string& path, uint64_t size,
                                                         PlatformReason* why) {
  std::unique_ptr<OutputFile> made = inner().CreateOutput(path, size, why);
  if (!made) return nullptr;
  return std::make_unique<HookedOutput>(*this, std::move(made), path);
}

}  // namespace varnoke::testing
