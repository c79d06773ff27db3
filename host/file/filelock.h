// A regular file opened for reading and held under an advisory lock (shared for readers,
// exclusive for a change) on the very file its name leads to. A change that replaced the file by
// a copy while we waited leaves us holding the lock of a file that no longer has the name, so
// the name is checked after locking and the whole opening is done again when it moved on. Under
// the exclusive lock the same inode is opened for writing too (open_for_writing), so that a
// running program (which Linux will not open for writing) is known before anything is written.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "host/file/fd.h"
#include "host/file/fileresult.h"
#include "host/file/identity.h"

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

  // Opens name in the directory open at dir (path: the whole path, for the result) without
  // following a link and without ever waiting on a FIFO or device, refuses anything but a
  // regular file at once, and locks it.
  static FileResult open(int dir, const std::string& name, const std::string& path, LockKind kind,
                         LockedFile& out);

  int fd() const { return fd_.get(); }
  bool ok() const { return fd_.ok(); }
  const struct stat& status() const { return st_; }
  const FileIdentity& identity() const { return id_; }
  // Under the exclusive lock: the descriptor for writing (-1 when there is none), and why there
  // is none: ETXTBSY for a running program, else the error of opening it for writing.
  int write_fd() const { return write_fd_.get(); }
  int write_error() const { return write_error_; }
  bool busy() const { return write_error_ == ETXTBSY; }
  void release() {
    write_fd_.reset();
    fd_.reset();
  }
  // Closes the descriptor for writing; the lock stays.
  void drop_write() {
    write_fd_.reset();
    write_error_ = EBADF;
  }

 private:
  Fd fd_, write_fd_;
  struct stat st_ {};
  FileIdentity id_;
  int write_error_ = 0;
};

// The descriptor for writing of the inode open at fd (of identity id), under its lock: reopened
// without a lookup of the name, or, where that cannot be done, name opened in dir again without
// following a link or blocking, and refused (EXDEV) unless it is the same inode. -1 with errno.
int open_for_writing(int fd, const FileIdentity& id, int dir, const std::string& name);

}  // namespace host
