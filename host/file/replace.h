// Changing a few bytes of a file so that no reported change is lost, nothing else of the file
// is, and nothing but that file is ever written, while other users may control its directory.
//
// Rules this layer keeps:
//  1. One file, one identity. The path is walked one folder at a time (walk.h), and no link
//     that another user put in a shared sticky folder is followed. The file is opened once, by
//     its name in its folder held open, without following a link and without waiting; anything
//     but a regular file is refused at once. Every write goes to that inode (opened again for writing through its descriptor,
//     never by its name) and every journal, copy and rename goes through the held directory.
//     A file's identity is its device, inode and a mark a reused inode number does not share
//     (identity.h).
//  2. Nothing is written without the lock: exclusive for a change, shared for a reader, taken
//     within a bound and on the file the name still leads to.
//  3. A running program is known before anything is written (it cannot be opened for writing):
//     it is changed by a copy, without a journal.
//  4. A change in place is written only behind a journal that is on disk; the journal goes once
//     the change is on disk, or once the file is known to be as it was.
//  5. A journal is applied only to its own file (its identity, its old or new bytes at its
//     offset), only when the caller, root or the file's owner wrote it and nobody else may write
//     it; any other journal is left alone and reported: as the failure of a change, and to a
//     reader (which then keeps its shared lock) by journal_left_alone. A reader that may not
//     write the file sees the change a journal describes (read_exact), under its shared lock.
//  6. Set-id bits and the file capability come back after a write only where the writer of
//     those bytes could have kept them: the caller for a change, the journal's writer for a
//     recovery; the recovering user's greater rights are never lent to it, and another user's
//     journal never adds a set-id bit that the file lacks.
//  7. A failed change leaves the file as it was, or (when neither the new bytes nor the old ones
//     are known to be on disk) the journal that finishes it at the next opening, and says which.
//     A write over the file-size limit fails with EFBIG instead of killing the process.
//  8. Results are facts (fileresult.h); the caller forms the words.
//
// States of a change, and what moves between them:
//   locked      ReplaceableFile::open (walk_path, LockedFile::open, then settle_journal for what
//               a killed change left)
//   journalled  write_journal, from replace_range
//   written     write_in_place (new bytes flushed; then privileges, flushed, and times)
//   clean       remove_journal, from replace_range (or from finish_journal for a recovery)
// and of a change of a running program:
//   busy        LockedFile::open finds that the file cannot be opened for writing (ETXTBSY)
//   copied      write_copy writes and flushes the changed copy beside the file
//   renamed     write_copy renames it over the file and flushes the directory
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file/fd.h"
#include "host/file/fileresult.h"
#include "host/file/filelock.h"
#include "host/file/journal.h"
#include "host/file/tempcopy.h"

namespace host {

class ReplaceableFile {
 public:
  enum class Access { kRead, kReplace };

  // Opens the file at path. A symbolic link is followed once, here: its target is the file that
  // is read and changed, so the link stays a link; a link that another user put in a shared
  // sticky folder is not followed (as the kernel's protected_symlinks would not). With kReplace the file must be writable (and
  // not marked read-only), and its directory must take new files; otherwise the result is not
  // ok() and failure() says why.
  static ReplaceableFile open(std::string_view path, Access access);

  ReplaceableFile(ReplaceableFile&&) noexcept = default;
  ReplaceableFile& operator=(ReplaceableFile&&) = delete;
  ReplaceableFile(const ReplaceableFile&) = delete;

  bool ok() const { return file_.ok(); }
  const FileResult& failure() const { return failure_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(file_.status().st_size); }
  const struct stat& status() const { return file_.status(); }
  // Whether the file has a file capability (security.capability).
  bool has_capability() const;
  const std::string& path() const { return path_; }  // the resolved target
  // For a reader: the journal found beside the file and left alone (not ok()), with why; ok()
  // when there was none.
  const FileResult& journal_left_alone() const { return left_alone_; }

  // Reads exactly n bytes at offset; false when the read fails or comes short. A finished write
  // that this reader may not put on disk itself is seen as if it were.
  bool read_exact(std::uint64_t offset, void* buffer, std::size_t n) const;

  // Replaces the n bytes at offset by patch; only the bytes that differ are written, and when
  // none does nothing is. keep_times: the file keeps its access and modification times, to the
  // nanosecond. On failure the file is as it was, or the result says that its journal stays.
  FileResult replace_range(std::uint64_t offset, const void* patch, std::size_t n, bool keep_times);

  // Writes a copy of the file with the n bytes at offset replaced by patch under target (a plain
  // path), all or nothing: a new file beside target, flushed, renamed over it. The copy has the
  // file's mode (set-id bits only when its owner is the file's) and, with keep_times, its times;
  // its owner is the caller. The file itself is not changed; a target that is the file is refused.
  FileResult write_copy_to(const std::string& target, std::uint64_t offset, const void* patch,
                           std::size_t n, bool keep_times) const;
  // What write_copy_to would refuse before it writes anything (a dry run's answer).
  FileResult check_copy_target(const std::string& target) const;

 private:
  ReplaceableFile() = default;
  FileResult resolve(const std::string& written);
  FileResult lock_and_settle(LockKind kind);
  // What a journal beside the file calls for, read under whichever lock is held.
  enum class JournalAction { kNone, kRemoveTorn, kRemoveDone, kFinish, kLeave };
  struct JournalPlan {
    JournalAction action = JournalAction::kNone;
    JournalRecord record;  // with kFinish
    uid_t writer = 0;      // with kFinish: who wrote it
    FileResult fact;       // with kLeave: why it is left alone
  };
  JournalPlan plan_journal() const;
  FileResult settle_journal(bool must);
  FileResult finish_journal(const JournalRecord& record, uid_t writer, bool must);
  FileResult writable() const;
  FileResult changed_bytes(std::uint64_t offset, const void* patch, std::size_t n,
                           JournalRecord& record) const;
  FileResult times_settable(const JournalRecord& record) const;
  // How a write in place ended: written and flushed; failed and undone; failed with neither
  // state known to be on disk (the journal must stay).
  enum class Outcome { kWritten, kUndone, kPending };
  FileResult write_in_place(const JournalRecord& record, uid_t writer, Outcome& outcome);
  FileResult write_copy(const JournalRecord& record, uid_t writer);
  std::string shown_journal() const;

  Fd dir_;  // the file's directory, held open
  LockedFile file_;
  std::string path_, base_;
  bool replacing_ = false;  // opened to be changed: a journal in the way is the caller's failure
  FileResult failure_;
  FileResult left_alone_;
  std::optional<JournalRecord> pending_;  // seen by read_exact
};

}  // namespace host
