// Default operating-system calls.
#include "host/file/sysops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

namespace host {

int SysOps::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysOps::read(int fd, void* buf, std::size_t n) { return ::read(fd, buf, n); }
ssize_t SysOps::write(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }
ssize_t SysOps::pread(int fd, void* buf, std::size_t n, off_t offset) {
  return ::pread(fd, buf, n, offset);
}
off_t SysOps::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int SysOps::close(int fd) { return ::close(fd); }
int SysOps::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SysOps::fsync(int fd) { return ::fsync(fd); }
int SysOps::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysOps::fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int SysOps::futimens(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }
int SysOps::rename(const char* from, const char* to) { return std::rename(from, to); }
int SysOps::unlink(const char* path) { return ::unlink(path); }
ssize_t SysOps::copy_file_range(int in, off_t* in_off, int out, off_t* out_off, std::size_t n) {
  return ::copy_file_range(in, in_off, out, out_off, n, 0);
}
ssize_t SysOps::pwrite(int fd, const void* buf, std::size_t n, off_t offset) {
  return ::pwrite(fd, buf, n, offset);
}
int SysOps::fdatasync(int fd) { return ::fdatasync(fd); }
int SysOps::flock(int fd, int operation) { return ::flock(fd, operation); }
int SysOps::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int SysOps::ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
ssize_t SysOps::flistxattr(int fd, char* list, std::size_t size) {
  return ::flistxattr(fd, list, size);
}
ssize_t SysOps::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int SysOps::fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}
pid_t SysOps::fork() { return ::fork(); }
pid_t SysOps::waitpid(pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); }
int SysOps::memfd_create(const char* name, unsigned flags) { return ::memfd_create(name, flags); }

namespace {
SysOps* installed = nullptr;  // nullptr: straight to the kernel
}  // namespace

SysOps& sys() {
  static SysOps kernel;
  return installed ? *installed : kernel;
}

SysOps* set_sysops(SysOps* ops) {
  SysOps* previous = installed;
  installed = ops;
  return previous;
}

}  // namespace host
