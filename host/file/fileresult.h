// What a step of reading or changing a file came to, as facts: the kind of failure, the step and
// call that failed, the error number, the path it concerned and whether the file is as it was.
// The caller puts them in words; this layer forms none.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace host {

struct FileResult {
  // Which of the caller's codes the failure belongs to.
  enum class Kind { kOk, kCannotOpen, kReadFailed, kWriteFailed };
  // What went wrong.
  enum class Fault {
    kNone,
    kNoSuchFile,         // the name leads nowhere
    kSystem,             // a call failed with error (op says which)
    kNotRegular,         // a FIFO, device, socket or directory: file_type says which
    kLockHeld,           // another process held the lock for the whole wait (lock_wait())
    kKeepsChanging,      // the name was replaced again and again while it was being opened
    kReadOnlyFs,         // the file lies on a read-only file system
    kImmutable,          // marked immutable
    kAppendOnly,         // marked append-only
    kReadOnly,           // no write permission (or refused for another reason: error)
    kDirectoryClosed,    // the directory takes no new files (journal or copy)
    kTimesNotOwner,      // the times were to be kept, and only the owner may set them
    kJournalForeign,     // the journal at path describes another file, other bytes, or another
                         // user wrote it: left alone
    kJournalUnreadable,  // the journal at path exists and cannot be read (error)
    kJournalStuck,       // the unfinished journal at path cannot be removed (error)
    kOutside,            // the range lies outside the file
    kShortRead,          // the file ended before the bytes to be read
    kReplaced,           // the name no longer leads to the locked file
    kTargetIsFile,       // a copy was to be written under a name that leads to the file itself
    kForeignLink,        // a symbolic link that the walk does not follow (walk.h)
  };
  // The step that failed.
  enum class Op {
    kNone, kResolve, kOpen, kStat, kLock, kRead, kWrite, kSync, kTimes, kPrivileges,
    kJournalCreate, kJournalWrite, kJournalSync, kJournalClose, kJournalRead, kJournalRemove,
    kCopyCreate, kCopy, kCopyMetadata, kCopySync, kCopyClose, kRename,
  };

  Kind kind = Kind::kOk;
  Fault fault = Fault::kNone;
  Op op = Op::kNone;
  int error = 0;        // errno of the failed call; 0 when no call failed
  std::string path;     // the file (or its journal) the failure concerns
  bool unchanged = true;      // the file is as it was
  bool journal_kept = false;  // the journal stays and the next opening finishes the change
  mode_t file_type = 0;       // with kNotRegular: the S_IFMT bits found
  // With kReadOnly: the caller may change the file's mode (it is the owner or root, and the file
  // is not one of the kernel's own file systems).
  bool mode_changeable = false;
  // On success of a change by a copy: who owns the copy when it could not be the old owner.
  bool owner_changed = false, group_changed = false;

  bool ok() const { return kind == Kind::kOk; }
  explicit operator bool() const { return ok(); }

  static FileResult success() { return {}; }
  static FileResult failed(Kind kind, Fault fault, Op op, int error, std::string path) {
    FileResult r;
    r.kind = kind;
    r.fault = fault;
    r.op = op;
    r.error = error;
    r.path = std::move(path);
    return r;
  }
  static FileResult cannot_open(Fault fault, Op op, int error, std::string path) {
    return failed(Kind::kCannotOpen, fault, op, error, std::move(path));
  }
  static FileResult read_failed(Fault fault, Op op, int error, std::string path) {
    return failed(Kind::kReadFailed, fault, op, error, std::move(path));
  }
  static FileResult write_failed(Fault fault, Op op, int error, std::string path) {
    return failed(Kind::kWriteFailed, fault, op, error, std::move(path));
  }
};

}  // namespace host
