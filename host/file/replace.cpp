// Opening a file under its lock, finishing what a journal left, and writing a change in place.
#include "host/file/replace.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "host/file/privileges.h"
#include "host/file/sysops.h"
#include "host/file/tempcopy.h"
#include "host/file/walk.h"

namespace host {
namespace {

using Fault = FileResult::Fault;
using Op = FileResult::Op;

// Writes bytes at offset; done: how many reached the file, also when a call failed.
bool pwrite_all(int fd, const std::uint8_t* bytes, std::size_t n, std::uint64_t offset,
                std::size_t& done) {
  done = 0;
  while (done < n) {
    ssize_t put = sys().pwrite(fd, bytes + done, n - done, static_cast<off_t>(offset + done));
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// 0 when all n bytes were read; else the error (EIO for a read that came short).
int pread_exact(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return EINVAL;
  ssize_t got = sys().pread(fd, buffer, n, static_cast<off_t>(offset));
  if (got < 0) return errno;
  return static_cast<std::size_t>(got) == n ? 0 : EIO;
}

// A file system of the kernel's own (its files' modes are not for changing).
bool pseudo_file_system(int fd) {
  struct statfs fs {};
  if (sys().fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC: case BPF_FS_MAGIC:
      return true;
    default:
      return false;
  }
}

// A file without write permission for the caller: whether the caller could give itself one.
FileResult read_only(int error, int fd, const struct stat& st, const std::string& path) {
  FileResult r = FileResult::cannot_open(Fault::kReadOnly, Op::kOpen, error, path);
  const uid_t me = sys().fsuid();
  r.mode_changeable = (me == 0 || me == st.st_uid) && !pseudo_file_system(fd);
  return r;
}

// Why a file that we may read cannot be written, as a fault.
Fault unwritable_fault(int error, int fd) {
  if (error == EROFS) return Fault::kReadOnlyFs;
  int flags = 0;
  if ((error == EPERM || error == EACCES) && sys().ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if (flags & FS_IMMUTABLE_FL) return Fault::kImmutable;
    if (flags & FS_APPEND_FL) return Fault::kAppendOnly;
  }
  if (error == EACCES || error == EPERM) return Fault::kReadOnly;
  return Fault::kSystem;
}

// The failure of a file open at fd (of status st) that cannot be written.
FileResult unwritable(int error, int fd, const struct stat& st, const std::string& path) {
  const Fault fault = unwritable_fault(error, fd);
  if (fault == Fault::kReadOnly) return read_only(error, fd, st, path);
  return FileResult::cannot_open(fault, Op::kOpen, error, path);
}

}  // namespace

FileResult ReplaceableFile::resolve(const std::string& written) {
  WalkedPath walked;
  if (FileResult r = walk_path(written, walked); !r) return r;
  dir_ = std::move(walked.dir);
  path_ = std::move(walked.path);
  base_ = std::move(walked.name);
  return FileResult::success();
}

ReplaceableFile ReplaceableFile::open(std::string_view path, Access access) {
  ReplaceableFile file;
  file.failure_ = file.resolve(std::string(path));
  if (!file.failure_) return file;
  file.replacing_ = access == Access::kReplace;
  file.failure_ = file.lock_and_settle(file.replacing_ ? LockKind::kExclusive : LockKind::kShared);
  if (file.failure_ && file.replacing_) file.failure_ = file.writable();
  if (!file.failure_) file.file_.release();
  // A reader that finished a journal holds the file open for writing no longer: a program
  // cannot be started while its file is.
  if (!file.replacing_) file.file_.drop_write();
  return file;
}

std::string ReplaceableFile::shown_journal() const { return journal_path(path_); }

FileResult ReplaceableFile::lock_and_settle(LockKind kind) {
  // Finishing a journal by a copy gives the name a new file: lock that one in turn.
  for (int round = 0; round < 4; ++round) {
    if (FileResult r = LockedFile::open(dir_.get(), base_, path_, kind, file_); !r) return r;
    if (kind == LockKind::kShared) {
      // A journal that would be applied needs the file to itself; one that is left alone does
      // not, and a reader then keeps its shared lock.
      JournalPlan plan = plan_journal();
      if (plan.action == JournalAction::kNone) return FileResult::success();
      if (plan.action == JournalAction::kLeave) {
        left_alone_ = plan.fact;
        return FileResult::success();
      }
      // Nor does one that this reader could not write into the file: it sees the change as
      // the journal will leave it.
      if (plan.action == JournalAction::kFinish &&
          sys().faccessat(dir_.get(), base_.c_str(), W_OK, AT_EACCESS) != 0) {
        pending_ = std::move(plan.record);
        return FileResult::success();
      }
      file_.release();
      kind = LockKind::kExclusive;
      --round;
      continue;
    }
    const FileIdentity before = file_.identity();
    if (FileResult r = settle_journal(replacing_); !r) return r;
    FileIdentity now;
    if (identify_at(dir_.get(), base_.c_str(), now) && same_inode(now, before)) {
      return FileResult::success();
    }
    file_.release();
    pending_.reset();
    left_alone_ = FileResult::success();
  }
  return FileResult::cannot_open(Fault::kKeepsChanging, Op::kOpen, 0, path_);
}

ReplaceableFile::JournalPlan ReplaceableFile::plan_journal() const {
  const std::string journal = journal_name(base_);
  JournalPlan plan;
  struct stat journal_st {};
  int error = 0;
  switch (read_journal(dir_.get(), journal, plan.record, journal_st, error)) {
    case JournalRead::kNone:
      return plan;
    case JournalRead::kTorn:
      // Cut off while being written, so before the file was touched: it describes nothing. But
      // somebody else's file under the journal's name is not ours to remove.
      if (written_by_trusted(journal_st, file_.status())) {
        plan.action = JournalAction::kRemoveTorn;
        return plan;
      }
      plan.action = JournalAction::kLeave;
      plan.fact = FileResult::cannot_open(Fault::kJournalForeign, Op::kJournalRead, 0,
                                          shown_journal());
      return plan;
    case JournalRead::kFailed:
      plan.action = JournalAction::kLeave;
      plan.fact = FileResult::cannot_open(Fault::kJournalUnreadable, Op::kJournalRead, error,
                                          shown_journal());
      return plan;
    case JournalRead::kFound:
      break;
  }
  const JournalRecord& record = plan.record;
  std::vector<std::uint8_t> current(record.new_bytes.size());
  if (record.offset > size() || current.size() > size() - record.offset ||
      pread_exact(file_.fd(), current.data(), current.size(), record.offset) != 0) {
    current.clear();
  }
  JournalFit fit = journal_fit(record, file_.identity(), current);
  if (!written_by_trusted(journal_st, file_.status())) fit = JournalFit::kForeign;
  plan.writer = journal_st.st_uid;
  switch (fit) {
    case JournalFit::kDone: plan.action = JournalAction::kRemoveDone; break;
    case JournalFit::kRedo: plan.action = JournalAction::kFinish; break;
    case JournalFit::kForeign:
      plan.action = JournalAction::kLeave;
      plan.fact = FileResult::cannot_open(Fault::kJournalForeign, Op::kJournalRead, 0,
                                          shown_journal());
      break;
  }
  return plan;
}

FileResult ReplaceableFile::settle_journal(bool must) {
  const std::string journal = journal_name(base_);
  JournalPlan plan = plan_journal();
  switch (plan.action) {
    case JournalAction::kNone:
      return FileResult::success();
    case JournalAction::kRemoveTorn:
      if (remove_journal(dir_.get(), journal, false)) return FileResult::success();
      plan.fact = FileResult::cannot_open(Fault::kJournalStuck, Op::kJournalRemove, errno,
                                          shown_journal());
      break;
    case JournalAction::kRemoveDone:
      remove_journal(dir_.get(), journal, false);
      return FileResult::success();
    case JournalAction::kFinish:
      return finish_journal(plan.record, plan.writer, must);
    case JournalAction::kLeave:
      break;
  }
  if (must) return plan.fact;
  left_alone_ = plan.fact;
  return FileResult::success();
}

FileResult ReplaceableFile::finish_journal(const JournalRecord& journal, uid_t writer, bool must) {
  // The mode in another user's journal is its writer's word: no set-id bit that the file lacks
  // now comes back by it. Root's journal and the caller's own are taken at their word, since
  // trusting them lends nothing.
  JournalRecord record = journal;
  if (writer != 0 && writer != sys().fsuid()) {
    const std::uint32_t setid = S_ISUID | S_ISGID;
    record.mode &= ~setid | (file_.status().st_mode & setid);
  }
  FileResult r;
  if (file_.busy()) {
    r = write_copy(record, writer);
  } else if (file_.write_fd() < 0) {
    r = unwritable(file_.write_error(), file_.fd(), file_.status(), path_);
  } else {
    Outcome outcome;
    r = write_in_place(record, writer, outcome);
  }
  if (r) {
    remove_journal(dir_.get(), journal_name(base_), false);
    return r;
  }
  r.journal_kept = true;
  if (must) return r;
  // A reader that may not write sees the change as the journal will leave it.
  pending_ = record;
  return FileResult::success();
}

FileResult ReplaceableFile::writable() const {
  const struct stat& st = file_.status();
  if (!file_.busy() && file_.write_fd() < 0) {
    const int error = file_.write_error();
    return unwritable(error, file_.fd(), st, path_);
  }
  // A file without any write permission is read-only for everybody, root included, as the
  // read-only attribute is on DOS.
  if ((st.st_mode & 0222) == 0) {
    return read_only(EACCES, file_.fd(), st, path_);
  }
  // Opening for writing knows an immutable file but not an append-only one, which takes no
  // write in place (and no new times) either.
  int flags = 0;
  if (sys().ioctl(file_.fd(), FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
    return unwritable(EPERM, file_.fd(), st, path_);
  }
  if (sys().faccessat(dir_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return FileResult::cannot_open(Fault::kDirectoryClosed, Op::kOpen, errno, path_);
  }
  return FileResult::success();
}

bool ReplaceableFile::has_capability() const {
  return file_.ok() && capability_of(file_.fd()).has_value();
}

bool ReplaceableFile::read_exact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (!file_.ok() || pread_exact(file_.fd(), buffer, n, offset) != 0) return false;
  if (pending_ && pending_->offset < offset + n &&
      offset < pending_->offset + pending_->new_bytes.size()) {
    std::uint64_t from = std::max(offset, pending_->offset);
    std::uint64_t to = std::min(offset + n, pending_->offset + pending_->new_bytes.size());
    std::memcpy(static_cast<std::uint8_t*>(buffer) + (from - offset),
                pending_->new_bytes.data() + (from - pending_->offset), to - from);
  }
  return true;
}

FileResult ReplaceableFile::write_in_place(const JournalRecord& r, uid_t writer, Outcome& outcome) {
  outcome = Outcome::kUndone;
  const int out = file_.write_fd();
  const FileSizeSignalIgnored no_signal;
  const struct stat& st = file_.status();
  struct timespec times[2] = {r.atime, r.mtime};
  // The steps after the bytes: their flush, then the privileges the write took, then the times.
  // These come after the flush, which then has only the bytes to write out (a change of the
  // inode first would make some file systems write their log as well). Put back before the
  // journal goes, they are on disk by the time its removal is, or the journal does them again.
  // Privileges are flushed at once all the same: nothing that might lose them is left to a log.
  auto settle = [&](Op& failed_op) {
    if (sys().fdatasync(out) != 0) return failed_op = Op::kSync, false;
    bool restored = false;
    if (!restore_privileges(out, r, st, writer, restored)) {
      return failed_op = Op::kPrivileges, false;
    }
    if (restored && sys().fsync(out) != 0) return failed_op = Op::kSync, false;
    return true;
  };
  auto times_back = [&](Op& failed_op) {
    if (r.keep_times && sys().futimens(out, times) != 0) return failed_op = Op::kTimes, false;
    return true;
  };
  std::size_t done = 0;
  Op op = Op::kWrite;
  if (pwrite_all(out, r.new_bytes.data(), r.new_bytes.size(), r.offset, done) && settle(op) &&
      times_back(op)) {
    outcome = Outcome::kWritten;
    return FileResult::success();
  }
  FileResult failed = FileResult::write_failed(Fault::kSystem, op, errno, path_);
  // Only what reached the file is put back: a write refused at its start (over the file-size
  // limit, say) changed nothing.
  std::size_t reached = op == Op::kWrite ? done : r.new_bytes.size();
  if (op == Op::kWrite && reached == 0) return failed;
  std::size_t undone = 0;
  Op ignored = Op::kNone;
  // The old bytes on disk with their privileges are the file as it was; its times are tried but
  // cannot keep it from being so (they may be what failed).
  if (pwrite_all(out, r.old_bytes.data(), reached, r.offset, undone) && settle(ignored)) {
    times_back(ignored);
    return failed;
  }
  // Neither state is known to be on disk: the journal stays and the next opening finishes it.
  outcome = Outcome::kPending;
  failed.unchanged = false;
  failed.journal_kept = true;
  return failed;
}

FileResult ReplaceableFile::replace_range(std::uint64_t offset, const void* patch, std::size_t n,
                                          bool keep_times) {
  if (!file_.ok()) return failure_;
  if (offset > size() || n > size() - offset || n > kJournalMaxBytes) {
    return FileResult::write_failed(Fault::kOutside, Op::kWrite, 0, path_);
  }
  JournalRecord r;
  if (FileResult narrowed = changed_bytes(offset, patch, n, r); !narrowed) return narrowed;
  if (r.new_bytes.empty()) return FileResult::success();  // nothing to write, so nothing is
  const struct stat& st = file_.status();
  r.keep_times = keep_times;
  r.atime = st.st_atim;
  r.mtime = st.st_mtim;
  r.mode = st.st_mode & 07777;
  r.capability = capability_of(file_.fd());

  const uid_t me = sys().fsuid();
  // The journal is a write as well: over the limit it fails and goes, and so does the change.
  const FileSizeSignalIgnored no_signal;
  remove_stale_replacements(dir_.get(), st, listing_directories_once());
  // A running program cannot be written in place: a copy is renamed over it, and no journal is
  // needed, since the rename is all or nothing.
  if (file_.busy()) return write_copy(r, me);
  if (FileResult can = times_settable(r); !can) return can;
  const std::string journal = journal_name(base_);
  if (FileResult j = write_journal(dir_.get(), journal, r, (st.st_mode & 0444) | 0200,
                                   shown_journal());
      !j) {
    return j;
  }
  Outcome outcome;
  FileResult done = write_in_place(r, me, outcome);
  if (outcome == Outcome::kPending) return done;
  remove_journal(dir_.get(), journal, outcome != Outcome::kWritten);
  return done;
}

FileResult ReplaceableFile::changed_bytes(std::uint64_t offset, const void* patch, std::size_t n,
                                          JournalRecord& r) const {
  std::vector<std::uint8_t> now(n);
  if (n > 0) {
    if (int error = pread_exact(file_.fd(), now.data(), n, offset)) {
      return FileResult::read_failed(error == EIO ? Fault::kShortRead : Fault::kSystem, Op::kRead,
                                     error, path_);
    }
  }
  const auto* wanted = static_cast<const std::uint8_t*>(patch);
  std::size_t first = 0, last = n;
  while (first < n && now[first] == wanted[first]) ++first;
  while (last > first && now[last - 1] == wanted[last - 1]) --last;
  r.file = file_.identity();
  r.offset = offset + first;
  r.old_bytes.assign(now.begin() + static_cast<std::ptrdiff_t>(first),
                     now.begin() + static_cast<std::ptrdiff_t>(last));
  r.new_bytes.assign(wanted + first, wanted + last);
  return FileResult::success();
}

FileResult ReplaceableFile::times_settable(const JournalRecord& r) const {
  if (!r.keep_times) return FileResult::success();
  // Only the owner, or a process with CAP_FOWNER, may set a file's times (utimensat(2)): find
  // out before the file is touched (a copy, which is the caller's own, can always be given
  // them). Asked of the kernel by setting them, the answer would cost a log write at the flush
  // on some file systems; should the kernel still refuse them after the write, the write is
  // undone.
  if (sys().fsuid() == file_.status().st_uid || sys().has_capability(CAP_FOWNER)) {
    return FileResult::success();
  }
  return FileResult::cannot_open(Fault::kTimesNotOwner, Op::kTimes, EPERM, path_);
}

}  // namespace host
