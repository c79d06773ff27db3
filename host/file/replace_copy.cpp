// The way to change a running file: a changed copy beside it, renamed over it and then given the
// file's mode, owner (or at least its group), times and extended attributes; and the brand into
// a new file, written the same way.
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/file/privileges.h"
#include "host/file/replace.h"
#include "host/file/sysops.h"
#include "host/file/tempcopy.h"
#include "host/file/walk.h"

namespace host {
namespace {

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

// The owner (or at least the group), given to the copy while it is still 0600, since a change
// of owner would clear the set-id bits and capability put on later. Says in facts what could not
// be kept; owner_kept and group_kept, for the mode.
void give_owner(int out, const struct stat& st, FileResult& facts, bool& owner_kept,
                bool& group_kept) {
  owner_kept = sys().fchown(out, st.st_uid, st.st_gid) == 0;
  group_kept = owner_kept || sys().fchown(out, static_cast<uid_t>(-1), st.st_gid) == 0;
  facts.owner_changed = !owner_kept && st.st_uid != sys().fsuid();
  facts.group_changed = !group_kept && st.st_gid != sys().fsgid();
}

// Extended attributes, mode and times of the renamed copy, in this order: the mode last of the
// privileges, so that nobody but the owner may run the copy before it carries all of them (a
// mode already set keeps the mask a POSIX ACL gave it), and every change before the times would
// move the change time only.
bool put_on_metadata(int in, int out, const struct stat& st, const JournalRecord& r, uid_t writer,
                     bool owner_kept, bool group_kept) {
  const Keepable k = keepable(st.st_mode & 07777, st, writer);
  // Nobody gains a set-id program of somebody else's, nor one its writer could not keep.
  mode_t mode = (st.st_mode & (0777 | S_ISVTX)) | k.setid;
  if (!owner_kept) mode &= static_cast<mode_t>(~S_ISUID);
  if (!group_kept) mode &= static_cast<mode_t>(~S_ISGID);
  if (!copy_attributes(in, out, k.capability)) return false;
  if (sys().fchmod(out, mode) != 0) return false;
  struct timespec times[2] = {r.atime, r.mtime};
  return !r.keep_times || sys().futimens(out, times) == 0;
}

// The failure of a step of a copy; once the copy is renamed into place, the name holds the new
// bytes without all that the finished file carries (the file is then not as it was).
FileResult copy_failed(FileResult::Op op, const std::string& path, bool renamed) {
  FileResult r = FileResult::write_failed(FileResult::Fault::kSystem, op, errno, path);
  r.unchanged = !renamed;
  return r;
}

}  // namespace

FileResult ReplaceableFile::write_copy(const JournalRecord& r, uid_t writer) {
  using Op = FileResult::Op;
  const int dir = dir_.get();
  remove_stale_replacements(dir, file_.status());
  const FileSizeSignalIgnored no_signal;
  TempCopy copy(dir, base_);
  if (!copy.ok()) return copy_failed(Op::kCopyCreate, path_, false);
  const int in = file_.fd();
  FileResult done = FileResult::success();
  if (!copy_contents(in, copy.fd(), size()) || !put_patch(copy.fd(), r)) {
    return copy_failed(Op::kCopy, path_, false);
  }
  bool owner_kept = false, group_kept = false;
  give_owner(copy.fd(), file_.status(), done, owner_kept, group_kept);
  if (sys().fsync(copy.fd()) != 0) return copy_failed(Op::kCopySync, path_, false);
  // The name must still lead to the locked file: what somebody put there meanwhile is theirs.
  FileIdentity now;
  if (!identify_at(dir, base_.c_str(), now) || !same_inode(now, file_.identity())) {
    errno = ESTALE;
    FileResult gone = copy_failed(Op::kRename, path_, false);
    gone.fault = FileResult::Fault::kReplaced;
    return gone;
  }
  if (!copy.rename_over(base_)) return copy_failed(Op::kRename, path_, false);
  if (!put_on_metadata(in, copy.fd(), file_.status(), r, writer, owner_kept, group_kept)) {
    return copy_failed(Op::kCopyMetadata, path_, true);
  }
  if (sys().fsync(copy.fd()) != 0) return copy_failed(Op::kCopySync, path_, true);
  copy.settled();
  if (!copy.close()) return copy_failed(Op::kCopyClose, path_, true);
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
  const int dir = folder.dir.get();
  // Dead copies are judged by the owner of the file they would replace, or of the folder.
  struct stat beside {};
  if (sys().fstatat(dir, name.c_str(), &beside, AT_SYMLINK_NOFOLLOW) != 0 &&
      sys().fstat(dir, &beside) != 0) {
    beside = {};
  }
  remove_stale_replacements(dir, beside);
  const FileSizeSignalIgnored no_signal;
  TempCopy copy(dir, name);
  if (!copy.ok()) return copy_failed(Op::kCopyCreate, target, false);
  JournalRecord r;
  r.offset = offset;
  const auto* bytes = static_cast<const std::uint8_t*>(patch);
  r.new_bytes.assign(bytes, bytes + n);
  if (!copy_contents(file_.fd(), copy.fd(), size()) || !put_patch(copy.fd(), r)) {
    return copy_failed(Op::kCopy, target, false);
  }
  if (sys().fsync(copy.fd()) != 0) return copy_failed(Op::kCopySync, target, false);
  if (!copy.rename_over(name)) return copy_failed(Op::kRename, target, false);
  // The copy is the caller's: set-id bits only when the file is the caller's too.
  mode_t mode = st.st_mode & 07777;
  if (st.st_uid != sys().fsuid()) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (sys().fchmod(copy.fd(), mode) != 0 || (keep_times && sys().futimens(copy.fd(), times) != 0)) {
    return copy_failed(Op::kCopyMetadata, target, true);
  }
  if (sys().fsync(copy.fd()) != 0) return copy_failed(Op::kCopySync, target, true);
  copy.settled();
  if (!copy.close()) return copy_failed(Op::kCopyClose, target, true);
  sync_directory(dir);
  return FileResult::success();
}

}  // namespace host
