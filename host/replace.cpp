// Replacing a file by a changed copy renamed over it, through the system calls of the seam.
#include "host/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/sysops.h"

namespace host {
namespace {

std::string dir_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool may_write(const char* path, int mode) {
  return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS) == 0;
}

// Writes all n bytes; a write that comes short counts as failed, since on a regular file it only
// happens when the disk is full or the call was cut off.
bool write_all(int fd, const void* data, std::size_t n) {
  if (n == 0) return true;
  ssize_t put = sys().write(fd, data, n);
  return put >= 0 && static_cast<std::size_t>(put) == n;
}

void sync_directory(const std::string& dir) {
  int d = sys().open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (d < 0) return;
  sys().fsync(d);
  sys().close(d);
}

std::atomic<unsigned> sequence{0};

}  // namespace

ReplaceableFile ReplaceableFile::open(std::string_view name, Access access) {
  ReplaceableFile file;
  std::string written = dos_path(name);
  if (written.empty()) return file;
  char* real = ::realpath(written.c_str(), nullptr);
  if (!real) return file;
  file.path_ = real;
  std::free(real);

  int fd = sys().open(file.path_.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return file;
  bool usable = sys().fstat(fd, &file.st_) == 0 && S_ISREG(file.st_.st_mode);
  // A file without any write permission is read-only for everybody, root included, as the
  // read-only attribute is on DOS.
  if (usable && access == Access::kReplace) {
    usable = may_write(file.path_.c_str(), W_OK) && (file.st_.st_mode & 0222) != 0 &&
             may_write(dir_of(file.path_).c_str(), W_OK | X_OK);
  }
  if (!usable) {
    sys().close(fd);
    return file;
  }
  file.fd_ = fd;
  return file;
}

ReplaceableFile::ReplaceableFile(ReplaceableFile&& other) noexcept
    : fd_(other.fd_), st_(other.st_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

ReplaceableFile::~ReplaceableFile() {
  if (fd_ >= 0) sys().close(fd_);
}

bool ReplaceableFile::read_exact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (fd_ < 0 || offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
  ssize_t got = sys().pread(fd_, buffer, n, static_cast<off_t>(offset));
  return got >= 0 && static_cast<std::size_t>(got) == n;
}

bool ReplaceableFile::copy_range(int out, std::uint64_t from, std::uint64_t to) {
  off_t at = static_cast<off_t>(from);
  bool kernel_copy = true;
  std::vector<char> buffer;
  while (static_cast<std::uint64_t>(at) < to) {
    std::size_t want = static_cast<std::size_t>(to - static_cast<std::uint64_t>(at));
    if (kernel_copy) {
      ssize_t moved = sys().copy_file_range(fd_, &at, out, nullptr, want);
      if (moved > 0) continue;
      if (moved == 0) return false;  // the file ended early: it changed under us
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
      kernel_copy = false;  // not offered here: copy through a buffer instead
      buffer.resize(1 << 16);
    }
    std::size_t chunk = want < buffer.size() ? want : buffer.size();
    ssize_t got = sys().pread(fd_, buffer.data(), chunk, at);
    if (got <= 0) return false;
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    at += got;
  }
  return true;
}

bool ReplaceableFile::write_copy(int out, std::uint64_t offset, const void* patch, std::size_t n) {
  std::uint64_t end = size();
  if (offset > end || n > end - offset) return false;
  return copy_range(out, 0, offset) && write_all(out, patch, n) &&
         copy_range(out, offset + n, end);
}

bool ReplaceableFile::replace_range(std::uint64_t offset, const void* patch, std::size_t n,
                                    bool keep_times) {
  if (fd_ < 0) return false;
  std::string prefix = replacement_prefix(path_);
  std::string temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temp = prefix + std::to_string(::getpid()) + "-" + std::to_string(sequence++);
    out = sys().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) return false;
  }
  if (out < 0) return false;

  bool ok = write_copy(out, offset, patch, n);
  if (ok) {
    // Owner first: changing it clears the set-id bits, which the mode then puts back, but only
    // when the owner could be kept, so that nobody gains a set-id program of somebody else's.
    bool owner_kept = sys().fchown(out, st_.st_uid, st_.st_gid) == 0;
    mode_t mode = st_.st_mode & 07777;
    if (!owner_kept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    ok = sys().fchmod(out, mode) == 0;
  }
  if (ok && keep_times) {
    struct timespec times[2] = {st_.st_atim, st_.st_mtim};
    ok = sys().futimens(out, times) == 0;
  }
  if (ok) ok = sys().fsync(out) == 0;
  if (sys().close(out) != 0) ok = false;
  if (ok) ok = sys().rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    sys().unlink(temp.c_str());
    return false;
  }
  sync_directory(dir_of(path_));
  remove_stale_replacements(path_);
  return true;
}

std::string replacement_prefix(const std::string& path) {
  // Room for the suffix within the longest name a directory takes.
  std::string base = base_of(path).substr(0, 200);
  std::string dir = dir_of(path);
  return (dir == "/" ? "" : dir) + "/." + base + ".new~";
}

int remove_stale_replacements(const std::string& path) {
  std::string prefix = replacement_prefix(path);
  std::string dir = dir_of(path);
  std::string name_prefix = prefix.substr(prefix.rfind('/') + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.compare(0, name_prefix.size(), name_prefix) != 0) continue;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + name_prefix.size(), &end, 10);
    if (pid <= 0 || *end != '-' || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    if (sys().unlink((dir + "/" + name).c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace host
