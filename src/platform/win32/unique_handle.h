// The one owner of a kernel handle in the Windows backend: every file, pipe, process and thread
// handle it gets is held by one, so that each is closed exactly once, on every path. The API
// says "none" in two ways (INVALID_HANDLE_VALUE from the file calls, null from the others):
// both mean none here.
#pragma once

#include <windows.h>

#include <utility>

namespace varnoke {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  // The handle as it was given (also when it is none); it stays owned here.
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  // Gives the handle up without closing it.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes the handle held and holds handle instead: CloseHandle's result, true when none was
  // held. Nothing is called without a handle, so the last error stays as it was.
  bool reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    HANDLE old = std::exchange(handle_, handle);
    if (old == nullptr || old == INVALID_HANDLE_VALUE) return true;
    return CloseHandle(old) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace varnoke
