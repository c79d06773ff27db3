// Default operating-system calls.
#include "host/file/sysops.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

// Hands the file layer's calls to the kernel or the C library. The thin methods pass their
// arguments to the global function of the same name and leave its result and errno as they come,
// so a short read or an interrupted call reaches the caller. Other methods build an answer from
// several steps, such as listing a directory or testing group membership. Callers reach them all
// through sys(), which gives the object that set_sysops installed, or else a static default. The
// installed object is not owned here, so it must live until it is replaced.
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
ssize_t SysOps::copy_file_range(int in, off_t* in_off, int out, off_t* out_off, std::size_t n) {
  return ::copy_file_range(in, in_off, out, out_off, n, 0);
}
ssize_t SysOps::pwrite(int fd, const void* buf, std::size_t n, off_t offset) {
  return ::pwrite(fd, buf, n, offset);
}
int SysOps::fdatasync(int fd) { return ::fdatasync(fd); }
int SysOps::flock(int fd, int operation) { return ::flock(fd, operation); }
int SysOps::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int SysOps::fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }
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

int SysOps::openat(int dir, const char* name, int flags, mode_t mode) {
  return ::openat(dir, name, flags, mode);
}
int SysOps::fstatat(int dir, const char* name, struct stat* st, int flags) {
  return ::fstatat(dir, name, st, flags);
}
int SysOps::statx(int dir, const char* name, int flags, unsigned mask, struct statx* out) {
  return ::statx(dir, name, flags, mask, out);
}
int SysOps::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat(from_dir, from, to_dir, to);
}
int SysOps::unlinkat(int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); }
int SysOps::faccessat(int dir, const char* name, int mode, int flags) {
  return ::faccessat(dir, name, mode, flags);
}

ssize_t SysOps::readlinkat(int dir, const char* name, char* buf, std::size_t size) {
  return ::readlinkat(dir, name, buf, size);
}

int SysOps::reopen(int fd, int flags) {
  // For fd 7 this opens "/proc/self/fd/7". It goes through the virtual open, so an override of
  // open sees it too. The mode is 0 because nothing is created.
  return open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags, 0);
}

// Opens and reads the directory with direct calls, so an override of openat has no effect here; a
// test must override this method itself.
int SysOps::list_directory(int dir, std::vector<std::string>& names) {
  // fdopendir takes the descriptor over: give it one of its own, read from the start.
  int own = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return -1;
  DIR* d = ::fdopendir(own);
  if (!d) {
    // Saved because close may change errno before the caller reads it.
    int error = errno;
    ::close(own);
    errno = error;
    return -1;
  }
  // Cleared only once the directory is open: an earlier failure leaves the caller's list as it
  // was, while a failed read leaves the names found so far.
  names.clear();
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
  }
  int error = errno;
  ::closedir(d);
  errno = error;
  return error == 0 ? 0 : -1;
}

bool SysOps::realpath(const char* path, std::string& out) {
  // With a null buffer, realpath allocates the result, which is freed below once copied. On
  // failure out is untouched.
  char* real = ::realpath(path, nullptr);
  if (!real) return false;
  out = real;
  std::free(real);
  return true;
}

int SysOps::sigaction(int signal, const struct sigaction* act, struct sigaction* old) {
  return ::sigaction(signal, act, old);
}
int SysOps::sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  return ::sigprocmask(how, set, old);
}
// setfsuid(2) with an id that is none changes nothing and gives the current one.
uid_t SysOps::fsuid() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))); }

// Asks through the virtual capget. A number outside the 64 bits of the two words, or a failed
// capget, counts as not having the capability.
bool SysOps::has_capability(int capability) {
  CapabilitySets sets;
  if (capability < 0 || capability >= 64 || capget(sets) != 0) return false;
  // Capability 33, for example, is bit 1 of word 1.
  return (sets.effective[capability / 32] >> (capability % 32)) & 1U;
}

uid_t SysOps::getuid() { return ::getuid(); }
gid_t SysOps::getgid() { return ::getgid(); }
// The result is the previous id whether or not the change took effect, so a caller that must be
// sure asks fsuid() afterwards.
uid_t SysOps::setfsuid(uid_t uid) { return static_cast<uid_t>(::setfsuid(uid)); }
gid_t SysOps::setfsgid(gid_t gid) { return static_cast<gid_t>(::setfsgid(gid)); }

int SysOps::capget(CapabilitySets& out) {
  // Process number 0 means the calling thread. Version 3 passes each set as two 32-bit words,
  // hence the array of two below.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    out.effective[i] = data[i].effective;
    out.permitted[i] = data[i].permitted;
    out.inheritable[i] = data[i].inheritable;
  }
  return 0;
}

int SysOps::capset(const CapabilitySets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // The order must match the kernel's struct: effective, permitted, inheritable. All three have
  // the same type, so a swap would still compile.
  for (int i = 0; i < 2; ++i) data[i] = {sets.effective[i], sets.permitted[i], sets.inheritable[i]};
  return static_cast<int>(::syscall(SYS_capset, &header, data));
}
// Like fsuid(): an invalid id changes nothing and gives the current one.
gid_t SysOps::fsgid() { return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))); }
pid_t SysOps::getpid() { return ::getpid(); }
int SysOps::kill(pid_t pid, int signal) { return ::kill(pid, signal); }

bool SysOps::user_in_group(uid_t user, gid_t group) {
  // Holds the strings that pw points to, so it must outlive the use of pw_name below.
  std::vector<char> buffer(16384);
  passwd pw {}, *found = nullptr;
  // An unknown user gives 0 with found null, so both are tested; either way the answer is false.
  if (::getpwuid_r(user, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (pw.pw_gid == group) return true;
  int count = 64;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // Goes in as the room in groups and comes back as the number of groups, or as the number
    // needed when they did not fit.
    int n = count;
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) >= 0) {
      for (int i = 0; i < n; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) return true;
      }
      return false;
    }
    // With 100 groups, the first try has room for 64, n comes back as 100 and the second try fits.
    // If n did not grow, the room doubles, so that each try is larger than the last.
    count = n > count ? n : count * 2;
  }
  return false;
}

namespace {
SysOps* installed = nullptr;  // nullptr: straight to the kernel
}  // namespace

SysOps& sys() {
  static SysOps kernel;
  return installed ? *installed : kernel;
}

// Returning the previous pointer lets ScopedSysOps nest, each scope putting back what it found.
SysOps* set_sysops(SysOps* ops) {
  SysOps* previous = installed;
  installed = ops;
  return previous;
}

}  // namespace host
