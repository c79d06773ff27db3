// A regular file opened for reading and held under an advisory lock (shared for readers,
// exclusive for a brand) on the very file its name leads to. A brand that replaced the file by a
// copy while we waited leaves us holding the lock of a file that no longer has the name, so the
// name is checked after locking and the whole opening is done again when it moved on.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "host/file/fd.h"
#include "host/file/fileresult.h"

namespace host {

enum class LockKind { kShared, kExclusive };

// How long a lock held by somebody else is waited for; a test can shorten it.
std::chrono::milliseconds lock_wait();
void set_lock_wait(std::chrono::milliseconds wait);

class LockedFile {
 public:
  LockedFile() = default;
  LockedFile(LockedFile&&) noexcept = default;
  LockedFile& operator=(LockedFile&&) noexcept = default;

  // Opens path (already resolved; name is how the caller gave it, for the cause) without ever
  // waiting on a FIFO or device, refuses anything but a regular file, and locks it. branding
  // only chooses the words of a failure.
  static FileResult open(const std::string& name, const std::string& path, LockKind kind,
                         bool branding, LockedFile& out);

  int fd() const { return fd_.get(); }
  bool ok() const { return fd_.ok(); }
  const struct stat& status() const { return st_; }
  void release() { fd_.reset(); }

 private:
  Fd fd_;
  struct stat st_ {};
};

// "FILE is a FIFO" and the like: what a file that is not a regular file is, in words.
const char* kind_of_nonregular(mode_t mode);

}  // namespace host
