// Changing a few bytes of a file so that no reported change is lost and nothing else of the file
// is, while other users may control its directory; and writing a changed copy of it under
// another name.
//
// What is written. Besides the file itself this layer creates only its journal beside it
// (journal.h) and copies (tempcopy.h): beside the file when it is running, beside the target of
// write_copy_to. It removes only journals it has applied or finds done or torn (rule 6), its own
// copies, and the copies that dead processes left (rule 8).
//
// Rules:
//  1. One file, one identity. The path is resolved by the walk (walk.h), which holds the file's
//     folder open. The file is opened by its name in that folder (once more only when the name
//     moved on while the lock was awaited), without following a link and without waiting;
//     anything but a regular file is refused at once. Its identity is its
//     device, inode and mark (identity.h). Every write goes to that inode: opened again for
//     writing through its descriptor, or, where /proc is not mounted, by its name once more and
//     refused unless it is the same identity. Every journal, copy and rename goes through its
//     folder held open.
//  2. The lock. A change holds the file's exclusive lock from its opening to its end, a reader
//     its shared lock; either is waited for within lock_wait() and kept only on the file the
//     name still leads to once it is taken (filelock.h).
//  3. The copy target is not locked. write_copy_to only reads the file; the name it writes is
//     guarded by no lock, so a writer of that name meanwhile is not waited for and the last
//     rename wins. Only a regular file that is not the file itself is replaced there.
//  4. A running program is known before anything is written (it cannot be opened for writing):
//     it is changed by a copy renamed over it, without a journal.
//  5. A change in place is written only behind a journal whose bytes and name are on disk; the
//     journal goes once the change is on disk, or once the file is known to be as it was (its
//     removal then flushed as well, so that no journal comes back to finish a failed change).
//  6. Journals pass the ownership test (written_by_trusted, journal.h) before they are applied or
//     removed, and are applied only to their own file (its identity, its old or new bytes at
//     their offset). Any other journal is left alone and reported: as the failure of a change,
//     and to a reader (which then keeps its shared lock) by journal_left_alone. A reader that may
//     not write the file sees the change a journal describes (read_exact), under its shared lock.
//  7. A copy is its writer's alone (mode 0600: no set-id bit, no capability, nobody else's
//     permission) until it is renamed into place; then it gets its attributes (a copy of a
//     running program only), its mode and its times, in that order. A SIGINT, SIGTERM or SIGHUP
//     while it is written removes it (tempcopy.h).
//  8. Stale copies. Before a copy is written, and before a change in place, the folder is swept:
//     a copy of the form TempCopy gives, whose process is gone and which passes the journals'
//     ownership test, is removed, whichever file it was a copy of (tempcopy.h). Nothing else is.
//  9. Set-id bits and the file capability come back after a write only where the writer of those
//     bytes could have kept them: the caller for a change, the journal's writer for a recovery;
//     the recovering user's greater rights are never lent to it, and another user's journal
//     never adds a set-id bit that the file lacks (privileges.h). A copy for write_copy_to is
//     the caller's: set-id bits only when the file is the caller's too, never a capability.
// 10. SIGXFSZ is held off in every write: a write over the file-size limit fails with EFBIG.
// 11. Results are facts (fileresult.h); the caller forms the words.
//
// A change in place: its states, what is on disk in each, and what a crash (a kill, a power
// loss) there leaves.
//   locked      ReplaceableFile::open: the lock held, and what a killed change left settled (its
//               journal finished, removed or left alone). The file as it was; a crash leaves it.
//   journalled  replace_range: stale copies swept, then write_journal flushed the journal and
//               its folder. The old file and a whole journal; a crash leaves the journal, and the
//               next opening finishes the change. A journal cut off while it was written is torn:
//               it describes nothing, and the next opening removes it (when it is ours, rule 6).
//   written     write_in_place: the new bytes written and flushed, then the privileges the write
//               took put back (flushed), then the times. A crash leaves new bytes, perhaps without
//               privileges or times, and the journal, which writes the same bytes again and puts
//               them back. (A kill while an undone write removes its journal, before the removal
//               is flushed, returns no failure; the next opening then finishes the change.)
//   clean       remove_journal. The new file; the removal is not flushed, since a journal that a
//               power loss brings back only writes the same bytes again.
// A change of a running program (and, the same way, write_copy_to into its target's folder):
//   busy        LockedFile::open could not open the file for writing (ETXTBSY); no journal.
//   copied      write_copy: stale copies swept, then a TempCopy written with the new bytes,
//               given the file's owner or group (write_copy only), and flushed. The file as it
//               was; a crash leaves the copy too, which the next write into the folder removes.
//   renamed     the copy renamed over the file. The new bytes under the name, mode 0600; a crash
//               leaves them so (usable by the owner alone), and nothing finishes them.
//   done        attributes, mode and times put on the copy and flushed, then the folder.
//
// Failure paths, each told by the result (kind, fault, op, error, unchanged, journal_kept):
//   - opening: nothing written; a reader still reads past a journal it leaves alone.
//   - times to keep that only the owner may set (kTimesNotOwner): refused before anything is
//     written.
//   - the journal cannot be written: it is removed, the file untouched (unchanged).
//   - the new bytes, their flush, the privileges or the times fail: the old bytes are written
//     back and flushed, the journal removed and its removal flushed (unchanged); when the old
//     bytes cannot be put back either, the journal stays (journal_kept, not unchanged) and the
//     next opening finishes the change.
//   - a copy fails before its rename: the copy is removed, the file untouched (unchanged); after
//     it: the name holds the new bytes without all of their metadata (not unchanged).
//   - a journal of another file, of other bytes or of an untrusted writer: left alone; a change
//     fails with kJournalForeign, a reader reads past it.
//
// Calling sequence:
//   ReplaceableFile file = ReplaceableFile::open(path, ReplaceableFile::Access::kReplace);
//   if (!file.ok()) return words_for(file.failure());   // nothing was written
//   file.read_exact(offset, buffer, n);                 // under the lock, as often as needed
//   FileResult r = file.replace_range(offset, patch, n, keep_times);
//                                                       // or write_copy_to(target, ...) after an
//                                                       // opening with Access::kRead
//   // the lock goes with file; a reader opens with Access::kRead and only reads.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file/fd.h"
#include "host/file/filelock.h"
#include "host/file/fileresult.h"
#include "host/file/journal.h"
#include "host/file/tempcopy.h"

namespace host {

class ReplaceableFile {
 public:
  enum class Access { kRead, kReplace };

  // Opens the file at path under its lock (shared for kRead, exclusive for kReplace). Symbolic
  // links are followed here as the walk follows them: the target is the file that is read and
  // changed, so a link stays a link. With kReplace the file must be writable (and not marked
  // read-only), and its directory must take new files; otherwise the result is not ok() and
  // failure() says why.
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
  // path), all or nothing: a TempCopy beside target, flushed, renamed over it, then given the
  // file's mode (set-id bits only when the file is the caller's) and, with keep_times, its
  // times; its owner is the caller. The file itself is not changed; a target that is the file,
  // or that is not a regular file, is refused.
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
