// A file descriptor owned by one object and closed through the system-call seam, so that every
// path out of a function gives it back; a lock taken on it goes with it.
#pragma once

#include <utility>

#include "host/file/sysops.h"

namespace host {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  void reset() { static_cast<void>(close()); }
  // Gives the descriptor up without closing it.
  [[nodiscard]] int release_fd() { return std::exchange(fd_, -1); }
  // Closes now and tells whether the close succeeded (a failed close of a written file can
  // mean lost data).
  [[nodiscard]] bool close() {
    if (fd_ < 0) return true;
    int fd = std::exchange(fd_, -1);
    return sys().close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace host
