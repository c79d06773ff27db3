// The operating-system calls under the host's file layer (host/file/ and the host's file
// functions built on it), behind one seam so that tests can make any call fail or come short.
// The layer makes no system call but through it, except inside its signal handler (tempcopy.cpp),
// which may only call the kernel directly.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stat;
struct statx;
struct statfs;
struct timespec;

namespace host {

// A thread's capability sets, two words each (capget(2), version 3).
struct CapabilitySets {
  std::uint32_t effective[2] = {}, permitted[2] = {}, inheritable[2] = {};
};

class SysOps {
 public:
  virtual ~SysOps() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buf, std::size_t n);
  virtual ssize_t write(int fd, const void* buf, std::size_t n);
  virtual ssize_t pread(int fd, void* buf, std::size_t n, off_t offset);
  virtual off_t lseek(int fd, off_t offset, int whence);
  virtual int close(int fd);
  virtual int fstat(int fd, struct stat* st);
  virtual int fsync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t uid, gid_t gid);
  virtual int futimens(int fd, const struct timespec times[2]);
  virtual ssize_t copy_file_range(int in, off_t* in_off, int out, off_t* out_off, std::size_t n);
  // The calls of writing a file in place under a lock, and of copying its extended attributes.
  virtual ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t offset);
  virtual int fdatasync(int fd);
  virtual int flock(int fd, int operation);
  virtual int stat(const char* path, struct stat* st);
  virtual int fstatfs(int fd, struct statfs* st);
  virtual int ioctl(int fd, unsigned long request, void* arg);
  virtual ssize_t flistxattr(int fd, char* list, std::size_t size);
  virtual ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size);
  virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
  // The calls relative to a held directory, so that a name swapped above it changes nothing.
  virtual int openat(int dir, const char* name, int flags, mode_t mode);
  virtual int fstatat(int dir, const char* name, struct stat* st, int flags);
  virtual int statx(int dir, const char* name, int flags, unsigned mask, struct statx* out);
  virtual int renameat(int from_dir, const char* from, int to_dir, const char* to);
  virtual int unlinkat(int dir, const char* name, int flags);
  virtual int faccessat(int dir, const char* name, int mode, int flags);
  virtual ssize_t readlinkat(int dir, const char* name, char* buf, std::size_t size);
  // Opens the inode that fd is open on again, with flags, without looking its name up (through
  // /proc/self/fd); ENOENT where /proc is not mounted.
  virtual int reopen(int fd, int flags);
  // The names in the directory open at dir (without "." and ".."); -1 with errno on failure.
  virtual int list_directory(int dir, std::vector<std::string>& names);
  // The path with every link, "." and ".." resolved; false with errno on failure.
  virtual bool realpath(const char* path, std::string& out);
  // SIGXFSZ held off while a file is written, and a copy's removal on SIGINT, SIGTERM, SIGHUP.
  virtual int sigaction(int signal, const struct sigaction* act, struct sigaction* old);
  virtual int sigprocmask(int how, const sigset_t* set, sigset_t* old);
  // The user and group that files are accessed as (the file-system ids: the effective ones,
  // unless a set-id program lowered them to its caller's, privileges.h).
  virtual uid_t fsuid();
  virtual gid_t fsgid();
  // Whether the capability (CAP_FOWNER, say) is in the process's effective set.
  virtual bool has_capability(int capability);
  // The calls of acting for the user who started a set-id program: the real ids, setfsuid(2)
  // and setfsgid(2) (each gives the id before the call), and the thread's capability sets.
  virtual uid_t getuid();
  virtual gid_t getgid();
  virtual uid_t setfsuid(uid_t uid);
  virtual gid_t setfsgid(gid_t gid);
  virtual int capget(CapabilitySets& out);
  virtual int capset(const CapabilitySets& sets);
  virtual pid_t getpid();
  // kill(2): with signal 0, whether a process is there to be signalled.
  virtual int kill(pid_t pid, int signal);
  // Whether user (by id) belongs to group, as its primary or a supplementary group.
  virtual bool user_in_group(uid_t user, gid_t group);
};

// The calls in force; the default passes straight to the kernel.
SysOps& sys();
// Installs ops (nullptr restores the default); returns the previous one.
SysOps* set_sysops(SysOps* ops);

// Restores the previous calls when it goes out of scope.
class ScopedSysOps {
 public:
  explicit ScopedSysOps(SysOps* ops) : previous_(set_sysops(ops)) {}
  ~ScopedSysOps() { set_sysops(previous_); }
  ScopedSysOps(const ScopedSysOps&) = delete;
  ScopedSysOps& operator=(const ScopedSysOps&) = delete;

 private:
  SysOps* previous_;
};

}  // namespace host
