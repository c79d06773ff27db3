// One directory of files held in memory behind the host's system-call seam, with the calls that
// changing a file needs (a lock, a journal created beside it, the changed bytes written in place
// and flushed; or, when the file is running, a temporary written, flushed, given mode and times
// and renamed over the original), and faults planted in them: a chosen call fails or comes short.
// The brander's fuzz target reads and "writes" its executable here without touching the disk.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/file/sysops.h"

namespace kfuzz {

class ReplaceFs : public host::SysOps {
 public:
  struct Node {
    std::string bytes;
    mode_t mode = 0644;
    uid_t uid = 0;
    gid_t gid = 0;
    ino_t ino = 0;  // given when the node is stored by open or by the caller
    struct timespec atime {}, mtime {};
  };

  // How the calls behave; all faults off by default.
  struct Behaviour {
    int fail_at = -1;             // the n-th faultable call (from 0) fails
    bool fail_short = false;      // ... by coming short instead of with an error
    bool no_kernel_copy = false;  // copy_file_range is not offered (EXDEV)
    std::size_t copy_chunk = 0;   // copy_file_range moves at most this much per call (0: all)
    bool chown_denied = false;    // fchown fails with EPERM, as for a user who is not root
    bool busy = false;            // the file is running: opening it for writing fails (ETXTBSY)
  };

  ReplaceFs(std::string dir, Behaviour behaviour) : dir_(std::move(dir)), how_(behaviour) {}

  std::map<std::string, Node>& files() { return files_; }
  std::size_t open_handles() const { return handles_.size(); }
  bool fault_fired() const { return fired_; }
  // The planted fault was a read that came short, which a careful reader takes in its stride.
  bool fault_harmless() const { return harmless_; }
  int renames() const { return renames_; }
  // Bytes written into existing files in place.
  std::size_t written_in_place() const { return in_place_; }
  // Inode numbers for nodes the caller stores.
  ino_t next_ino() { return next_ino_++; }

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buf, std::size_t n) override;
  ssize_t write(int fd, const void* buf, std::size_t n) override;
  ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int close(int fd) override;
  int fstat(int fd, struct stat* st) override;
  int fsync(int fd) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t uid, gid_t gid) override;
  int futimens(int fd, const struct timespec times[2]) override;
  int rename(const char* from, const char* to);
  int unlink(const char* path);
  ssize_t copy_file_range(int in, off_t* in_off, int out, off_t* out_off, std::size_t n) override;
  ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t offset) override;
  int fdatasync(int fd) override;
  int flock(int fd, int operation) override;
  int stat(const char* path, struct stat* st) override;
  int ioctl(int fd, unsigned long request, void* arg) override;
  ssize_t flistxattr(int fd, char* list, std::size_t size) override;
  ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) override;
  int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) override;
  // The calls relative to the directory: only the one directory, held open, is known.
  int openat(int dir, const char* name, int flags, mode_t mode) override;
  int fstatat(int dir, const char* name, struct stat* st, int flags) override;
  int statx(int dir, const char* name, int flags, unsigned mask, struct statx* out) override;
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override;
  int unlinkat(int dir, const char* name, int flags) override;
  int faccessat(int dir, const char* name, int mode, int flags) override;
  int reopen(int fd, int flags) override;
  int list_directory(int dir, std::vector<std::string>& names) override;
  ssize_t readlinkat(int dir, const char* name, char* buf, std::size_t size) override;

 private:
  struct Handle {
    std::string path;  // "" for the directory
    bool writable = false;
    off_t pos = 0;
    int lock = 0;  // LOCK_SH or LOCK_EX once taken
    bool wrote = false;  // something was written through it (only then can its close fail)
    bool flushed = false;  // its writes are flushed (fsync since the last one)
    std::string dir_at = {};  // for a directory: which one (the files' own, or one above it)
  };
  void fill_stat(const Node& n, struct stat* st) const;
  // Whether some open handle holds the exclusive lock of the node at path.
  bool locked_exclusively(const std::string& path) const;
  Handle& handle(int fd, const char* call);
  // The directory handle's child name as a directory on the way to the files' own: its path, or
  // "" when there is none.
  std::string way_down(const Handle& dir, const std::string& name) const;
  int open_directory(const std::string& path);
  // The path of name in the directory open at dir.
  std::string in_dir(int dir, const char* name, const char* call);
  Node& node(const Handle& h, const char* call);
  // Whether this faultable call is the one that fails; sets errno when it is.
  bool fault(int error);

  std::string dir_;
  Behaviour how_;
  std::map<std::string, Node> files_;
  std::map<int, Handle> handles_;
  int next_fd_ = 5000;
  int calls_ = 0;
  bool fired_ = false;
  bool harmless_ = false;
  int renames_ = 0;
  std::size_t in_place_ = 0;
  ino_t next_ino_ = 100;
};

}  // namespace kfuzz
