// The way to change a running file: a changed copy beside it, with the file's mode, owner (or at
// least its group), times and extended attributes, renamed over it; and the removal of copies
// that killed changes left.
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/file/privileges.h"
#include "host/file/replace.h"
#include "host/file/sysops.h"
#include "host/file/walk.h"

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

// Every extended attribute: user ones, security labels, POSIX ACLs, and the file capability
// when the writer could have kept it.
bool copy_attributes(int in, int out, bool capability) {
  bool ok = true;
  std::vector<char> names = attribute_names(in, ok);
  for (std::size_t at = 0; ok && at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (*name == '\0' || (!capability && std::strcmp(name, kCapabilityAttribute) == 0)) continue;
    ok = copy_attribute(in, out, name);
  }
  return ok;
}

// Owner (or at least the group), mode, extended attributes and times, in this order: a change
// of owner clears the set-id bits (which the mode then puts back) and a file capability (which
// the attributes put back), and every change before the times would move the change time only.
bool copy_metadata(int in, int out, const struct stat& st, const JournalRecord& r, uid_t writer,
                   FileResult& facts) {
  bool owner_kept = sys().fchown(out, st.st_uid, st.st_gid) == 0;
  bool group_kept = owner_kept || sys().fchown(out, static_cast<uid_t>(-1), st.st_gid) == 0;
  facts.owner_changed = !owner_kept && st.st_uid != sys().fsuid();
  facts.group_changed = !group_kept && st.st_gid != sys().fsgid();
  const Keepable k = keepable(st.st_mode & 07777, st, writer);
  // Nobody gains a set-id program of somebody else's, nor one its writer could not keep.
  mode_t mode = (st.st_mode & (0777 | S_ISVTX)) | k.setid;
  if (!owner_kept) mode &= static_cast<mode_t>(~S_ISUID);
  if (!group_kept) mode &= static_cast<mode_t>(~S_ISGID);
  if (sys().fchmod(out, mode) != 0) return false;
  if (!copy_attributes(in, out, k.capability)) return false;
  struct timespec times[2] = {r.atime, r.mtime};
  return !r.keep_times || sys().futimens(out, times) == 0;
}

// A new file of the caller's alone beside base in dir, under a name of the form that
// remove_stale_replacements knows.
Fd create_temp(int dir, const std::string& base, std::string& temp) {
  const std::string prefix = replacement_prefix(base);
  Fd out;
  for (int attempt = 0; attempt < 100 && !out.ok(); ++attempt) {
    temp = prefix + std::to_string(sys().getpid()) + "-" + std::to_string(sequence++);
    out = Fd(sys().openat(dir, temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok() && errno != EEXIST) break;
  }
  return out;
}

}  // namespace

FileResult ReplaceableFile::write_copy(const JournalRecord& r, uid_t writer) {
  const int dir = dir_.get();
  remove_stale_replacements(dir, base_);
  const FileSizeSignalIgnored no_signal;
  std::string temp;
  Fd out = create_temp(dir, base_, temp);
  auto failed = [&](FileResult::Op op, bool created) {
    int error = errno;
    if (created) sys().unlinkat(dir, temp.c_str(), 0);
    return FileResult::write_failed(FileResult::Fault::kSystem, op, error, path_);
  };
  if (!out.ok()) return failed(FileResult::Op::kCopyCreate, false);
  const int in = file_.fd();
  FileResult done = FileResult::success();
  if (!copy_contents(in, out.get(), size()) || !put_patch(out.get(), r)) {
    return failed(FileResult::Op::kCopy, true);
  }
  if (!copy_metadata(in, out.get(), file_.status(), r, writer, done)) {
    return failed(FileResult::Op::kCopyMetadata, true);
  }
  if (sys().fsync(out.get()) != 0) return failed(FileResult::Op::kCopySync, true);
  if (!out.close()) return failed(FileResult::Op::kCopyClose, true);
  // The name must still lead to the locked file: what somebody put there meanwhile is theirs.
  FileIdentity now;
  if (!identify_at(dir, base_.c_str(), now) || !same_inode(now, file_.identity())) {
    errno = ESTALE;
    FileResult gone = failed(FileResult::Op::kRename, true);
    gone.fault = FileResult::Fault::kReplaced;
    return gone;
  }
  if (sys().renameat(dir, temp.c_str(), dir, base_.c_str()) != 0) {
    return failed(FileResult::Op::kRename, true);
  }
  sync_directory(dir);
  return done;
}

// The folder of a copy's target and the name in it, or why no copy may be renamed over it: only
// a regular file that is not the file itself may stand there. A device, FIFO, socket, folder or
// link under the name would be replaced by the copy (/dev/null included). A name that ends in a
// slash names the folder itself.
namespace {

FileResult copy_target(const std::string& target, const struct stat& st, WalkedPath& folder,
                       std::string& name) {
  using Op = FileResult::Op;
  // The target's folder, walked as the file's own was.
  if (FileResult walked = walk_path(dir_of(target) + "/.", folder); !walked) {
    walked.kind = FileResult::Kind::kWriteFailed;
    walked.op = Op::kCopyCreate;
    walked.path = target;
    return walked;
  }
  name = base_of(target);
  struct stat seen {};
  const char* looked_at = name.empty() ? "." : name.c_str();
  if (sys().fstatat(folder.dir.get(), looked_at, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(seen.st_mode)) {
      FileResult r = FileResult::cannot_open(FileResult::Fault::kNotRegular, Op::kOpen, 0, target);
      r.file_type = seen.st_mode & S_IFMT;
      return r;
    }
    if (seen.st_dev == st.st_dev && seen.st_ino == st.st_ino) {
      return FileResult::cannot_open(FileResult::Fault::kTargetIsFile, Op::kOpen, 0, target);
    }
  }
  return {};
}

}  // namespace

FileResult ReplaceableFile::check_copy_target(const std::string& target) const {
  WalkedPath folder;
  std::string name;
  return copy_target(target, file_.status(), folder, name);
}

FileResult ReplaceableFile::write_copy_to(const std::string& target, std::uint64_t offset,
                                          const void* patch, std::size_t n,
                                          bool keep_times) const {
  using Op = FileResult::Op;
  const struct stat& st = file_.status();
  WalkedPath folder;
  std::string name;
  if (FileResult r = copy_target(target, st, folder, name); !r) return r;
  const Fd& dir = folder.dir;
  const FileSizeSignalIgnored no_signal;
  std::string temp;
  Fd out = create_temp(dir.get(), name, temp);
  auto failed = [&](Op op, bool created) {
    int error = errno;
    if (created) sys().unlinkat(dir.get(), temp.c_str(), 0);
    return FileResult::write_failed(FileResult::Fault::kSystem, op, error, target);
  };
  if (!out.ok()) return failed(Op::kCopyCreate, false);
  JournalRecord r;
  r.offset = offset;
  const auto* bytes = static_cast<const std::uint8_t*>(patch);
  r.new_bytes.assign(bytes, bytes + n);
  // The copy is the caller's: set-id bits only when the file is the caller's too.
  mode_t mode = st.st_mode & 07777;
  if (st.st_uid != sys().fsuid()) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (!copy_contents(file_.fd(), out.get(), size()) || !put_patch(out.get(), r)) {
    return failed(Op::kCopy, true);
  }
  if (sys().fchmod(out.get(), mode) != 0 || (keep_times && sys().futimens(out.get(), times) != 0)) {
    return failed(Op::kCopyMetadata, true);
  }
  if (sys().fsync(out.get()) != 0) return failed(Op::kCopySync, true);
  if (!out.close()) return failed(Op::kCopyClose, true);
  if (sys().renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    return failed(Op::kRename, true);
  }
  sync_directory(dir.get());
  return FileResult::success();
}

std::string replacement_prefix(const std::string& base) {
  // Room for the suffix, a process number and a sequence within the longest name.
  return "." + fitted_name(base, 5 + 24) + ".new~";
}

namespace {

// The names of changed copies in each directory this process listed, for brands that may take
// that listing rather than list the directory again.
using DirKey = std::pair<dev_t, ino_t>;
std::map<DirKey, std::vector<std::string>>& listed_copies() {
  static std::map<DirKey, std::vector<std::string>> listed;
  return listed;
}

// The names in the directory that may be changed copies of some file there.
bool copy_names(int dir, bool once, std::vector<std::string>*& names) {
  static std::vector<std::string> fresh;
  struct stat st {};
  const bool known = once && sys().fstat(dir, &st) == 0;
  if (known) {
    auto it = listed_copies().find({st.st_dev, st.st_ino});
    if (it != listed_copies().end()) {
      names = &it->second;
      return true;
    }
  }
  std::vector<std::string> all;
  if (sys().list_directory(dir, all) != 0) return false;
  std::erase_if(all, [](const std::string& n) { return n.find(".new~") == std::string::npos; });
  if (!known) {
    fresh = std::move(all);
    names = &fresh;
    return true;
  }
  names = &(listed_copies()[{st.st_dev, st.st_ino}] = std::move(all));
  return true;
}

bool once_a_directory = false;

}  // namespace

void list_directories_once(bool on) { once_a_directory = on; }
bool listing_directories_once() { return once_a_directory; }

int remove_stale_replacements(int dir, const std::string& base, bool once) {
  const std::string name_prefix = replacement_prefix(base);
  std::vector<std::string>* names = nullptr;
  if (!copy_names(dir, once, names)) return 0;
  const pid_t me = sys().getpid();
  int removed = 0;
  std::erase_if(*names, [&](const std::string& name) {
    if (name.compare(0, name_prefix.size(), name_prefix) != 0) return false;
    // Only names of the form create_temp makes: PREFIX<pid>-<sequence>.
    const char* p = name.c_str() + name_prefix.size();
    char* end = nullptr;
    long pid = std::strtol(p, &end, 10);
    if (end == p || pid <= 0 || pid > INT_MAX || *end != '-' || pid == me) return false;
    const char* seq = end + 1;
    std::strtoul(seq, &end, 10);
    if (end == seq || *end != '\0') return false;
    // A copy of a process that is still there may be in the making: a brand into a new file
    // (write_copy_to) holds no lock of the name it writes beside.
    if (sys().kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return false;
    if (sys().unlinkat(dir, name.c_str(), 0) == 0) ++removed;
    return true;  // gone, by us or by another
  });
  return removed;
}

}  // namespace host
