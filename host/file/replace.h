// Changing a few bytes of a file so that no reported change is lost and nothing else of the file
// is. The file is opened without waiting on special files and locked (shared for reading,
// exclusive for changing); a journal left by a brand that was killed or lost its power is
// finished first. A change is written in place behind a redo journal, so the file keeps its
// inode, links, owner, mode and every extended attribute. When the file is running (Linux will
// not open it for writing), a changed copy is written beside it, given its mode, owner (where
// allowed), times (when asked) and extended attributes, and renamed over it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file/fileresult.h"
#include "host/file/filelock.h"
#include "host/file/journal.h"

namespace host {

class ReplaceableFile {
 public:
  enum class Access { kRead, kReplace };

  // Opens the file at path (the caller resolved any DOS-style name; name is the name as given,
  // for the words of a failure). A symbolic link is followed: its target is the file that is read and
  // changed, so the link stays a link. With kReplace the file must be writable (and not marked
  // read-only), and its directory must take new files; otherwise the result is not ok() and
  // failure() says why.
  static ReplaceableFile open(std::string_view name, std::string_view path, Access access);

  ReplaceableFile(ReplaceableFile&&) noexcept = default;
  ReplaceableFile& operator=(ReplaceableFile&&) = delete;
  ReplaceableFile(const ReplaceableFile&) = delete;

  bool ok() const { return file_.ok(); }
  const FileResult& failure() const { return failure_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(file_.status().st_size); }
  const struct stat& status() const { return file_.status(); }
  const std::string& path() const { return path_; }  // the resolved target

  // Reads exactly n bytes at offset; false when the read fails or comes short. A finished write
  // that this reader may not put on disk itself is seen as if it were.
  bool read_exact(std::uint64_t offset, void* buffer, std::size_t n) const;

  // Replaces the n bytes at offset by patch; only the bytes that differ are written, and when
  // none does nothing is. keep_times: the file keeps its access and modification times, to the
  // nanosecond. On failure the file is as it was.
  FileResult replace_range(std::uint64_t offset, const void* patch, std::size_t n, bool keep_times);

  // Writes a copy of the file with the n bytes at offset replaced by patch under target (a plain
  // path), all or nothing: a new file beside target, flushed, renamed over it. The copy has the
  // file's mode (set-id bits only when its owner is the file's) and, with keep_times, its times;
  // its owner is the caller. The file itself is not changed; a target that is the file is refused.
  FileResult write_copy_to(const std::string& target, std::uint64_t offset, const void* patch,
                           std::size_t n, bool keep_times) const;

 private:
  ReplaceableFile() = default;
  FileResult lock_and_settle(LockKind kind, bool branding);
  FileResult settle_journal(bool branding);
  FileResult finish_journal(const JournalRecord& record, bool branding);
  FileResult writable() const;
  FileResult changed_bytes(std::uint64_t offset, const void* patch, std::size_t n,
                           JournalRecord& record) const;
  FileResult times_settable(const JournalRecord& record, int fd) const;
  // How a write in place ended: written and flushed; not begun, since the file is running; failed
  // and undone; failed with neither state known to be on disk (the journal must stay).
  enum class Outcome { kWritten, kBusy, kUndone, kPending };
  FileResult write_in_place(const JournalRecord& record, Outcome& outcome);
  FileResult write_copy(const JournalRecord& record);

  LockedFile file_;
  std::string name_, path_;
  FileResult failure_;
  std::optional<JournalRecord> pending_;  // seen by read_exact
};

// The prefix of the names of changed copies of the file at path (a recognisable name in the same
// directory, so that copies left by a killed process can be found and removed).
std::string replacement_prefix(const std::string& path);
// Removes the copies of path that a process other than this one left (called under the file's
// exclusive lock, when no other brand can be writing one). Returns how many.
int remove_stale_replacements(const std::string& path);

}  // namespace host
