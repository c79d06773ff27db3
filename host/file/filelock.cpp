// Opening and locking a file with a bounded wait.
#include "host/file/filelock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace host {
namespace {

std::chrono::milliseconds wait_bound{5000};

std::string verb(bool branding) { return branding ? "brand " : "read "; }

FileResult open_failure(const std::string& name, bool branding, int error) {
  std::string purpose = branding ? " for branding" : " for reading";
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileResult::cannot_open("cannot open " + name + purpose + ": no such file; check the name");
    case EACCES:
      return FileResult::cannot_open("cannot open " + name + " for reading: permission denied");
    case ENXIO:  // a socket, or a device without its driver
      return FileResult::cannot_open("cannot " + verb(branding) + name +
                                     ": it is a socket or device, not a regular file");
    default:
      return FileResult::cannot_open("cannot open " + name + purpose + ": " + std::strerror(error));
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

}  // namespace

std::chrono::milliseconds lock_wait() { return wait_bound; }
void set_lock_wait(std::chrono::milliseconds wait) { wait_bound = wait; }

const char* kind_of_nonregular(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

FileResult LockedFile::open(const std::string& name, const std::string& path, LockKind kind,
                            bool branding, LockedFile& out) {
  auto deadline = std::chrono::steady_clock::now() + wait_bound;
  for (;;) {
    // Without O_NONBLOCK opening a FIFO waits for a writer, and some devices wait for carrier.
    Fd fd(sys().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
    if (!fd.ok()) return open_failure(name, branding, errno);
    struct stat st {};
    if (sys().fstat(fd.get(), &st) != 0) {
      return FileResult::cannot_open("cannot " + verb(branding) + name + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
      std::string what = kind_of_nonregular(st.st_mode);
      return FileResult::cannot_open("cannot " + verb(branding) + name + ": it is " + what +
                                     (S_ISDIR(st.st_mode) ? ", not an executable"
                                                          : ", not a regular file"));
    }
    if (int error = lock_within(fd.get(), kind, deadline)) {
      if (error != EWOULDBLOCK) {
        return FileResult::cannot_open("cannot lock " + name + ": " + std::strerror(error));
      }
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait_bound).count();
      return FileResult::cannot_open(
          "cannot " + verb(branding) + name + ": another process is branding it and has held its "
          "lock for " + std::to_string(seconds > 0 ? seconds : 1) + " s; nothing was " +
          (branding ? "written" : "read") + ", try again");
    }
    struct stat now {};
    if (sys().stat(path.c_str(), &now) == 0 && same_file(now, st)) {
      out.fd_ = std::move(fd);
      out.st_ = st;
      return FileResult::success();
    }
    // Replaced while we waited: the lock we hold is on the old file. Open the name again.
    if (std::chrono::steady_clock::now() >= deadline) {
      return FileResult::cannot_open("cannot " + verb(branding) + name +
                                     ": it was replaced again and again while waiting for its lock");
    }
  }
}

}  // namespace host
