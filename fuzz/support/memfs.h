// Files served from memory through the host's system-call seam, so that every fuzz iteration
// reads its own files without touching the disk, and checks on how the library uses them: read
// only, close-on-exec, every handle closed once. Folders are handles on a name, so that a path
// is found one folder at a time as the real file system finds it; there are no links.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/file/sysops.h"

namespace kfuzz {

struct MemFile {
  std::string name;
  std::string bytes;
  bool seek_fails = false;
  bool read_fails = false;
  bool read_short = false;  // a read gives one byte less than asked
};

// The key a name is found under: "\" as "/", runs of "/" as one, components without trailing
// spaces, "a" to "z" upper-cased, as the host's DOS-style names match.
std::string name_key(std::string_view name);

class MemFs : public host::SysOps {
 public:
  void clear();
  void add(MemFile file);
  const MemFile* find(std::string_view name) const;

  std::size_t open_handles() const { return handles_.size(); }
  const std::vector<std::string>& opened() const { return opened_; }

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
  ssize_t copy_file_range(int in, off_t* in_off, int out, off_t* out_off, std::size_t n) override;
  int openat(int dir, const char* name, int flags, mode_t mode) override;
  int fstatat(int dir, const char* name, struct stat* st, int flags) override;

 private:
  struct Handle {
    const MemFile* file;  // nullptr for a folder
    off_t pos;
    std::string folder;  // a folder's path as opened, "" for the current one
  };
  Handle* handle(int fd);

  std::vector<MemFile> files_;
  std::map<int, Handle> handles_;
  std::vector<std::string> opened_;
  int next_fd_ = 1000;
};

// The lowest real descriptor number free when it is made; it must still be free at the end of the
// iteration, or something opened a real file and left it open.
class DescriptorProbe {
 public:
  DescriptorProbe();
  bool still_free() const;

 private:
  int fd_;
};

}  // namespace kfuzz
