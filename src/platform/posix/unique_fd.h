// The one owner of a file descriptor in the POSIX backend: every file, pipe and folder it opens
// is held by one, so that each is closed exactly once, on every path.
#pragma once

#include <unistd.h>

#include <utility>

namespace varnoke {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  // The descriptor, or -1 for none; it stays owned here.
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held and holds fd instead: close's result (0, or -1 with errno set;
  // some file systems report a failed write only then), 0 when none was held. Nothing is called
  // without a descriptor, so errno stays as it was.
  int reset(int fd = -1) {
    int old = std::exchange(fd_, fd);
    return old >= 0 ? close(old) : 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace varnoke
