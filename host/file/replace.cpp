// Opening a file under its lock, finishing what a journal left, and writing a change in place.
#include "host/file/replace.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/file/sysops.h"

namespace host {
namespace {

bool pwrite_all(int fd, const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = sys().pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool pread_exact(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
  ssize_t got = sys().pread(fd, buffer, n, static_cast<off_t>(offset));
  return got >= 0 && static_cast<std::size_t>(got) == n;
}

std::string errno_text(int error) { return std::strerror(error); }

// What the kernel takes off a file that is written: its file capability always, its set-id bits
// when the writer may not keep them. Saved before a write in place and put back after it where
// the caller may (otherwise the loss is the kernel's rule for who may keep them).
struct Privileges {
  mode_t mode = 0;
  std::optional<std::string> capability;
};

constexpr const char* kCapability = "security.capability";

Privileges privileges_of(int fd, const struct stat& st) {
  Privileges p;
  p.mode = st.st_mode & 07777;
  char value[64];
  ssize_t n = sys().fgetxattr(fd, kCapability, value, sizeof value);
  if (n >= 0) p.capability = std::string(value, static_cast<std::size_t>(n));
  return p;
}

bool restore_privileges(int fd, const Privileges& p) {
  struct stat now {};
  if (sys().fstat(fd, &now) != 0) return false;
  if ((now.st_mode & 07777) != p.mode && sys().fchmod(fd, p.mode) != 0 && errno != EPERM) {
    return false;
  }
  if (!p.capability) return true;
  int rc = sys().fsetxattr(fd, kCapability, p.capability->data(), p.capability->size(), 0);
  return rc == 0 || errno == EPERM;
}

// Why a file that we may read cannot be written, in the words its state calls for.
std::string unwritable_cause(const std::string& name, int error, int fd) {
  if (error == EROFS) {
    return "cannot brand " + name + ": it is on a read-only file system; nothing was written";
  }
  int flags = 0;
  if (error == EPERM && sys().ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if (flags & FS_IMMUTABLE_FL) {
      return "cannot brand " + name + ": it is marked immutable (chattr -i removes the mark); "
             "nothing was written";
    }
    if (flags & FS_APPEND_FL) {
      return "cannot brand " + name + ": it is marked append-only (chattr -a removes the mark); "
             "nothing was written";
    }
  }
  if (error == EACCES || error == EPERM) {
    return "cannot brand " + name + ": it is read-only; make it writable (chmod u+w) and try again";
  }
  return "cannot brand " + name + ": " + errno_text(error);
}

}  // namespace

ReplaceableFile ReplaceableFile::open(std::string_view name, std::string_view path,
                                      Access access) {
  ReplaceableFile file;
  bool branding = access == Access::kReplace;
  file.name_ = std::string(name);
  std::string written(path);
  char* real = written.empty() ? nullptr : ::realpath(written.c_str(), nullptr);
  if (!real) {
    int error = written.empty() ? ENOENT : errno;
    file.failure_ = FileResult::cannot_open(
        "cannot open " + file.name_ + (branding ? " for branding" : " for reading") + ": " +
        (error == ENOENT || error == ENOTDIR ? "no such file; check the name" : errno_text(error)));
    return file;
  }
  file.path_ = real;
  std::free(real);
  file.failure_ = file.lock_and_settle(branding ? LockKind::kExclusive : LockKind::kShared, branding);
  if (file.failure_ && branding) file.failure_ = file.writable();
  if (!file.failure_) file.file_.release();
  return file;
}

FileResult ReplaceableFile::lock_and_settle(LockKind kind, bool branding) {
  // Finishing a journal by a copy gives the name a new file: lock that one in turn.
  for (int round = 0; round < 4; ++round) {
    if (FileResult r = LockedFile::open(name_, path_, kind, branding, file_); !r) return r;
    struct stat st {};
    if (kind == LockKind::kShared) {
      if (sys().stat(journal_path(path_).c_str(), &st) != 0 && errno == ENOENT) {
        return FileResult::success();
      }
      // A journal may need finishing, which takes the file to itself.
      file_.release();
      kind = LockKind::kExclusive;
      --round;
      continue;
    }
    ino_t before = file_.status().st_ino;
    if (FileResult r = settle_journal(branding); !r) return r;
    if (sys().stat(path_.c_str(), &st) == 0 && st.st_ino == before) return FileResult::success();
    file_.release();
  }
  return FileResult::cannot_open("cannot open " + name_ + ": it keeps being replaced");
}

FileResult ReplaceableFile::settle_journal(bool branding) {
  const std::string journal = journal_path(path_);
  JournalRecord record;
  struct stat journal_st {};
  switch (read_journal(journal, record, journal_st)) {
    case JournalRead::kNone:
      return FileResult::success();
    case JournalRead::kTorn:
      // Cut off while being written, so before the file was touched: it describes nothing.
      if (remove_journal(journal, false) || !branding) return FileResult::success();
      return FileResult::cannot_open("cannot remove the unfinished journal " + journal + ": " +
                                     errno_text(errno));
    case JournalRead::kFailed:
      if (!branding) return FileResult::success();
      return FileResult::cannot_open("cannot read the journal " + journal + " beside " + name_ +
                                     ": " + errno_text(errno));
    case JournalRead::kFound:
      break;
  }
  std::vector<std::uint8_t> current(record.new_bytes.size());
  if (record.offset > size() || current.size() > size() - record.offset ||
      !pread_exact(file_.fd(), current.data(), current.size(), record.offset)) {
    current.clear();
  }
  JournalFit fit = journal_fit(record, file_.status(), current);
  if (!journal_trusted(journal_st, file_.status().st_uid)) fit = JournalFit::kForeign;
  switch (fit) {
    case JournalFit::kDone:
      remove_journal(journal, false);
      return FileResult::success();
    case JournalFit::kRedo:
      return finish_journal(record, branding);
    case JournalFit::kForeign:
      break;
  }
  if (!branding) return FileResult::success();
  return FileResult::cannot_open("the journal " + journal + " beside " + name_ + " describes a "
                                 "change of another file, or of other bytes, or was written by "
                                 "another user; it was left alone (remove it when no brand of "
                                 "that file is pending)");
}

FileResult ReplaceableFile::finish_journal(const JournalRecord& record, bool branding) {
  const std::string journal = journal_path(path_);
  Outcome outcome;
  FileResult r = write_in_place(record, outcome);
  if (outcome == Outcome::kBusy) r = write_copy(record);
  if (r) {
    remove_journal(journal, false);
    return r;
  }
  if (branding) return r;
  // A reader that may not write sees the change as the journal will leave it.
  pending_ = record;
  return FileResult::success();
}

FileResult ReplaceableFile::writable() const {
  const struct stat& st = file_.status();
  // A file without any write permission is read-only for everybody, root included, as the
  // read-only attribute is on DOS.
  if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
    return FileResult::cannot_open(unwritable_cause(name_, errno, file_.fd()));
  }
  if ((st.st_mode & 0222) == 0) return FileResult::cannot_open(unwritable_cause(name_, EACCES, -1));
  // The access check knows an immutable file but not an append-only one, which takes no write
  // in place (and no new times) either.
  int flags = 0;
  if (sys().ioctl(file_.fd(), FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
    return FileResult::cannot_open(unwritable_cause(name_, EPERM, file_.fd()));
  }
  if (::faccessat(AT_FDCWD, dir_of(path_).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return FileResult::cannot_open("cannot brand " + name_ + ": its directory does not take new "
                                   "files (the journal or the branded copy is written beside it); "
                                   "check the directory's permissions");
  }
  return FileResult::success();
}

bool ReplaceableFile::read_exact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (!file_.ok() || !pread_exact(file_.fd(), buffer, n, offset)) return false;
  if (pending_ && pending_->offset < offset + n && offset < pending_->offset + pending_->new_bytes.size()) {
    std::uint64_t from = std::max(offset, pending_->offset);
    std::uint64_t to = std::min(offset + n, pending_->offset + pending_->new_bytes.size());
    std::memcpy(static_cast<std::uint8_t*>(buffer) + (from - offset),
                pending_->new_bytes.data() + (from - pending_->offset), to - from);
  }
  return true;
}

FileResult ReplaceableFile::write_in_place(const JournalRecord& r, Outcome& outcome) {
  outcome = Outcome::kUndone;
  Fd out(sys().open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
  if (!out.ok()) {
    // A running program: only a copy renamed over it can change it.
    if (errno == ETXTBSY) outcome = Outcome::kBusy;
    return outcome == Outcome::kBusy
               ? FileResult::success()
               : FileResult::cannot_open(unwritable_cause(name_, errno, file_.fd()));
  }
  struct stat st {};
  if (sys().fstat(out.get(), &st) != 0 || st.st_ino != file_.status().st_ino) {
    return FileResult::write_failed("writing " + name_ + " failed: it was replaced while being "
                                    "branded; the file is unchanged");
  }
  if (FileResult can = times_settable(r, out.get()); !can) return can;
  struct timespec times[2] = {r.atime, r.mtime};
  const Privileges privileges = privileges_of(file_.fd(), file_.status());
  auto put = [&](const std::vector<std::uint8_t>& bytes) {
    return pwrite_all(out.get(), bytes, r.offset) && restore_privileges(out.get(), privileges) &&
           (!r.keep_times || sys().futimens(out.get(), times) == 0) &&
           sys().fdatasync(out.get()) == 0;
  };
  if (put(r.new_bytes)) {
    static_cast<void>(out.close());  // flushed already: a failing close loses nothing
    outcome = Outcome::kWritten;
    return FileResult::success();
  }
  int error = errno;
  std::string what = "writing " + name_ + " in place failed (" + errno_text(error) + ")";
  if (put(r.old_bytes)) return FileResult::write_failed(what + "; the file is unchanged");
  // Neither state is known to be on disk: the journal stays and the next command finishes it.
  outcome = Outcome::kPending;
  return FileResult::write_failed(what + "; the journal beside it completes the change at the "
                                  "next brand, show or query");
}

FileResult ReplaceableFile::replace_range(std::uint64_t offset, const void* patch, std::size_t n,
                                          bool keep_times) {
  if (!file_.ok()) return failure_;
  if (offset > size() || n > size() - offset || n > kJournalMaxBytes) {
    return FileResult::write_failed("the change lies outside " + name_);
  }
  JournalRecord r;
  if (FileResult narrowed = changed_bytes(offset, patch, n, r); !narrowed) return narrowed;
  if (r.new_bytes.empty()) return FileResult::success();  // nothing to write, so nothing is
  const struct stat& st = file_.status();
  r.keep_times = keep_times;
  r.atime = st.st_atim;
  r.mtime = st.st_mtim;

  remove_stale_replacements(path_);
  const std::string journal = journal_path(path_);
  if (FileResult j = write_journal(journal, r, name_, (st.st_mode & 0444) | 0200); !j) return j;
  Outcome outcome;
  FileResult done = write_in_place(r, outcome);
  if (outcome == Outcome::kPending) return done;
  remove_journal(journal, outcome != Outcome::kWritten);
  return outcome == Outcome::kBusy ? write_copy(r) : done;
}

FileResult ReplaceableFile::changed_bytes(std::uint64_t offset, const void* patch, std::size_t n,
                                          JournalRecord& r) const {
  std::vector<std::uint8_t> now(n);
  if (n > 0 && !pread_exact(file_.fd(), now.data(), n, offset)) {
    return FileResult::read_failed("reading " + name_ + " failed; the file is unchanged");
  }
  const auto* wanted = static_cast<const std::uint8_t*>(patch);
  std::size_t first = 0, last = n;
  while (first < n && now[first] == wanted[first]) ++first;
  while (last > first && now[last - 1] == wanted[last - 1]) --last;
  const struct stat& st = file_.status();
  r.dev = st.st_dev;
  r.ino = st.st_ino;
  r.size = static_cast<std::uint64_t>(st.st_size);
  r.offset = offset + first;
  r.old_bytes.assign(now.begin() + static_cast<std::ptrdiff_t>(first),
                     now.begin() + static_cast<std::ptrdiff_t>(last));
  r.new_bytes.assign(wanted + first, wanted + last);
  return FileResult::success();
}

FileResult ReplaceableFile::times_settable(const JournalRecord& r, int fd) const {
  if (!r.keep_times) return FileResult::success();
  // Only the owner may set a file's times: find out before the file is touched (a copy, which is
  // the caller's own, can always be given them). Setting the times it has changes nothing but
  // the change time, which the write changes anyway.
  struct timespec times[2] = {r.atime, r.mtime};
  if (sys().futimens(fd, times) == 0) return FileResult::success();
  if (errno == EPERM || errno == EACCES) {
    return FileResult::cannot_open("cannot keep the date and time of " + name_ + ": only its "
                                   "owner may set them; brand it as its owner, or let the time "
                                   "change (--touch)");
  }
  return FileResult::write_failed("setting the times of " + name_ + " failed (" +
                                  errno_text(errno) + "); the file is unchanged");
}

}  // namespace host
