// Opening and locking a file with a bounded wait, and opening the locked inode for writing.
#include "host/file/filelock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "host/file/sysops.h"

namespace host {
namespace {

using Fault = FileResult::Fault;
using Op = FileResult::Op;

std::chrono::milliseconds wait_bound{5000};

// Takes the lock, trying without blocking until the bound has passed: a blocking flock could
// not be given up in time, and a stopped holder would hold us for good.
int lock_within(int fd, LockKind kind, std::chrono::steady_clock::time_point deadline) {
  int op = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (sys().flock(fd, op) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
}

constexpr int kWriteFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

std::chrono::milliseconds lock_wait() { return wait_bound; }
void set_lock_wait(std::chrono::milliseconds wait) { wait_bound = wait; }

int open_for_writing(int fd, const FileIdentity& id, int dir, const std::string& name) {
  int out = sys().reopen(fd, kWriteFlags & ~O_NOFOLLOW);
  if (out >= 0 || errno != ENOENT) return out;
  // No /proc: the name once more, and only if it still leads to the locked inode.
  Fd again(sys().openat(dir, name.c_str(), kWriteFlags, 0));
  if (!again.ok()) return -1;
  struct stat st {};
  if (sys().fstat(again.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode) || !same_inode(identify(again.get(), st), id)) {
    errno = EXDEV;
    return -1;
  }
  return again.release_fd();
}

FileResult LockedFile::open(int dir, const std::string& name, const std::string& path,
                            LockKind kind, LockedFile& out) {
  auto deadline = std::chrono::steady_clock::now() + wait_bound;
  for (;;) {
    // Without O_NONBLOCK opening a FIFO waits for a writer, and some devices wait for carrier.
    Fd fd(sys().openat(dir, name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
    if (!fd.ok()) {
      int error = errno;
      // A socket (or a device without its driver) cannot be opened at all: its type says which.
      struct stat st {};
      if (error == ENXIO && sys().fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          !S_ISREG(st.st_mode)) {
        FileResult r = FileResult::cannot_open(Fault::kNotRegular, Op::kOpen, error, path);
        r.file_type = st.st_mode & S_IFMT;
        return r;
      }
      Fault fault = error == ENOENT || error == ENOTDIR ? Fault::kNoSuchFile : Fault::kSystem;
      return FileResult::cannot_open(fault, Op::kOpen, error, path);
    }
    struct stat st {};
    if (sys().fstat(fd.get(), &st) != 0) {
      return FileResult::cannot_open(Fault::kSystem, Op::kStat, errno, path);
    }
    if (!S_ISREG(st.st_mode)) {
      FileResult r = FileResult::cannot_open(Fault::kNotRegular, Op::kOpen, 0, path);
      r.file_type = st.st_mode & S_IFMT;
      return r;
    }
    if (int error = lock_within(fd.get(), kind, deadline)) {
      return FileResult::cannot_open(error == EWOULDBLOCK ? Fault::kLockHeld : Fault::kSystem,
                                     Op::kLock, error, path);
    }
    const FileIdentity id = identify(fd.get(), st);
    FileIdentity now;
    if (identify_at(dir, name.c_str(), now) && same_inode(now, id)) {
      out.release();
      out.write_error_ = 0;
      if (kind == LockKind::kExclusive) {
        out.write_fd_ = Fd(open_for_writing(fd.get(), id, dir, name));
        if (!out.write_fd_.ok()) out.write_error_ = errno;
      }
      out.fd_ = std::move(fd);
      out.st_ = st;
      out.id_ = id;
      return FileResult::success();
    }
    // Replaced while we waited: the lock we hold is on the old file. Open the name again.
    if (std::chrono::steady_clock::now() >= deadline) {
      return FileResult::cannot_open(Fault::kKeepsChanging, Op::kLock, 0, path);
    }
  }
}

}  // namespace host
