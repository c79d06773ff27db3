// The fallback for a running file: a changed copy beside it, with the file's mode, owner, times
// and extended attributes, renamed over it; and the removal of copies that killed brands left.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/file/replace.h"
#include "host/file/sysops.h"

namespace host {
namespace {

std::atomic<unsigned> sequence{0};

// Writes all n bytes; a write that comes short counts as failed, since on a regular file it only
// happens when the disk is full or the call was cut off.
bool write_all(int fd, const void* data, std::size_t n) {
  if (n == 0) return true;
  ssize_t put = sys().write(fd, data, n);
  return put >= 0 && static_cast<std::size_t>(put) == n;
}

bool copy_through_buffer(int in, int out, off_t at, std::uint64_t end) {
  std::vector<char> buffer(1 << 16);
  while (static_cast<std::uint64_t>(at) < end) {
    std::size_t want = static_cast<std::size_t>(end - static_cast<std::uint64_t>(at));
    ssize_t got = sys().pread(in, buffer.data(), want < buffer.size() ? want : buffer.size(), at);
    if (got <= 0) return false;
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    at += got;
  }
  return true;
}

// The whole file into out: a clone of its extents where the file system shares them (nothing
// is copied), else a copy inside the kernel, else through a buffer.
bool copy_contents(int in, int out, std::uint64_t end) {
  if (sys().ioctl(out, FICLONE, reinterpret_cast<void*>(static_cast<std::intptr_t>(in))) == 0) {
    return true;
  }
  off_t at = 0;
  while (static_cast<std::uint64_t>(at) < end) {
    std::size_t want = static_cast<std::size_t>(end - static_cast<std::uint64_t>(at));
    ssize_t moved = sys().copy_file_range(in, &at, out, nullptr, want);
    if (moved > 0) continue;
    if (moved == 0) return false;  // the file ended early: it changed under us
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    return copy_through_buffer(in, out, at, end);  // not offered here
  }
  return true;
}

bool put_patch(int out, const JournalRecord& r) {
  std::size_t done = 0;
  while (done < r.new_bytes.size()) {
    ssize_t put = sys().pwrite(out, r.new_bytes.data() + done, r.new_bytes.size() - done,
                               static_cast<off_t>(r.offset + done));
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// An attribute that the caller may not set (trusted.*, a capability without the right to set
// one, a label the policy refuses) or that the target file system does not take is left out;
// any other failure fails the copy.
bool may_leave_out(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EINVAL;
}

std::vector<char> attribute_names(int fd, bool& ok) {
  ok = true;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = sys().flistxattr(fd, nullptr, 0);
    if (n < 0) {
      ok = errno == ENOTSUP || errno == EOPNOTSUPP;  // a file system without attributes
      return {};
    }
    std::vector<char> names(static_cast<std::size_t>(n));
    n = n == 0 ? 0 : sys().flistxattr(fd, names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      return names;
    }
    if (errno != ERANGE) break;  // ERANGE: the list grew meanwhile
  }
  ok = false;
  return {};
}

bool copy_attribute(int in, int out, const char* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = sys().fgetxattr(in, name, nullptr, 0);
    if (n < 0) return errno == ENODATA;  // gone meanwhile
    std::vector<char> value(static_cast<std::size_t>(n));
    n = n == 0 ? 0 : sys().fgetxattr(in, name, value.data(), value.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    if (sys().fsetxattr(out, name, value.data(), static_cast<std::size_t>(n), 0) == 0) return true;
    return may_leave_out(errno);
  }
  return false;
}

// Every extended attribute: user ones, security labels, POSIX ACLs, a file capability.
bool copy_attributes(int in, int out) {
  bool ok = true;
  std::vector<char> names = attribute_names(in, ok);
  for (std::size_t at = 0; ok && at < names.size(); at += std::strlen(names.data() + at) + 1) {
    if (names[at] != '\0') ok = copy_attribute(in, out, names.data() + at);
  }
  return ok;
}

// Owner, mode, extended attributes and times, in this order: a change of owner clears the
// set-id bits (which the mode then puts back) and a file capability (which the attributes put
// back), and every change before the times would move the change time only.
bool copy_metadata(int in, int out, const struct stat& st, const JournalRecord& r) {
  bool owner_kept = sys().fchown(out, st.st_uid, st.st_gid) == 0;
  mode_t mode = st.st_mode & 07777;
  // Nobody gains a set-id program of somebody else's.
  if (!owner_kept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  if (sys().fchmod(out, mode) != 0) return false;
  if (!copy_attributes(in, out)) return false;
  struct timespec times[2] = {r.atime, r.mtime};
  return !r.keep_times || sys().futimens(out, times) == 0;
}

}  // namespace

FileResult ReplaceableFile::write_copy(const JournalRecord& r) {
  remove_stale_replacements(path_);
  std::string prefix = replacement_prefix(path_), temp;
  Fd out;
  for (int attempt = 0; attempt < 100 && !out.ok(); ++attempt) {
    temp = prefix + std::to_string(::getpid()) + "-" + std::to_string(sequence++);
    out = Fd(sys().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.ok() && errno != EEXIST) break;
  }
  auto failed = [&](bool created) {
    int error = errno;
    if (created) sys().unlink(temp.c_str());
    return FileResult::write_failed("writing the branded copy of " + name_ + " failed (" +
                                    std::strerror(error) + "; disk full, or no room or "
                                    "permission in its directory?); the file is unchanged");
  };
  if (!out.ok()) return failed(false);
  const int in = file_.fd();
  bool ok = copy_contents(in, out.get(), size()) && put_patch(out.get(), r) &&
            copy_metadata(in, out.get(), file_.status(), r) && sys().fsync(out.get()) == 0;
  if (!out.close() || !ok) return failed(true);
  if (sys().rename(temp.c_str(), path_.c_str()) != 0) return failed(true);
  sync_directory(dir_of(path_));
  return FileResult::success();
}

FileResult ReplaceableFile::write_copy_to(const std::string& target, std::uint64_t offset,
                                          const void* patch, std::size_t n,
                                          bool keep_times) const {
  struct stat seen {};
  const struct stat& st = file_.status();
  if (sys().stat(target.c_str(), &seen) == 0 && seen.st_dev == st.st_dev &&
      seen.st_ino == st.st_ino) {
    return FileResult::cannot_open(target + " is " + name_ + " itself; brand it in place instead");
  }
  std::string prefix = replacement_prefix(target), temp;
  Fd out;
  for (int attempt = 0; attempt < 100 && !out.ok(); ++attempt) {
    temp = prefix + std::to_string(::getpid()) + "-" + std::to_string(sequence++);
    out = Fd(sys().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.ok() && errno != EEXIST) break;
  }
  auto failed = [&](bool created) {
    int error = errno;
    if (created) sys().unlink(temp.c_str());
    return FileResult::write_failed("writing " + target + " failed (" + std::strerror(error) +
                                    "); " + name_ + " is unchanged and " + target +
                                    " as it was");
  };
  if (!out.ok()) return failed(false);
  JournalRecord r;
  r.offset = offset;
  const auto* bytes = static_cast<const std::uint8_t*>(patch);
  r.new_bytes.assign(bytes, bytes + n);
  mode_t mode = st.st_mode & 07777;
  if (st.st_uid != ::geteuid()) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  bool ok = copy_contents(file_.fd(), out.get(), size()) && put_patch(out.get(), r) &&
            sys().fchmod(out.get(), mode) == 0 &&
            (!keep_times || sys().futimens(out.get(), times) == 0) && sys().fsync(out.get()) == 0;
  if (!out.close() || !ok) return failed(true);
  if (sys().rename(temp.c_str(), target.c_str()) != 0) return failed(true);
  sync_directory(dir_of(target));
  return FileResult::success();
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
    // Only names of the form the brander makes: PREFIX<pid>-<sequence>.
    const char* p = name.c_str() + name_prefix.size();
    char* end = nullptr;
    long pid = std::strtol(p, &end, 10);
    if (end == p || pid <= 0 || *end != '-' || pid == ::getpid()) continue;
    const char* seq = end + 1;
    std::strtoul(seq, &end, 10);
    if (end == seq || *end != '\0') continue;
    if (sys().unlink((dir + "/" + name).c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace host
