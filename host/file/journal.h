// The redo journal of a write in place: a small file beside the changed file that holds what is
// needed to finish (or tell apart) a write that a kill or a power loss cut off: the file's
// identity, the offset, the old and the new bytes, the times to keep, and a checksum over all of
// it. It is flushed with its directory before the file is touched and removed once the write is
// flushed, so a journal that is found describes a write that may be half done.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file/fileresult.h"

namespace host {

struct JournalRecord {
  std::uint64_t dev = 0, ino = 0, size = 0;  // the file when the journal was written
  std::uint64_t offset = 0;
  bool keep_times = false;
  struct timespec atime {}, mtime {};
  std::vector<std::uint8_t> old_bytes, new_bytes;  // of equal length
};

// The longest change a journal holds: far more than a block, far less than a file.
inline constexpr std::size_t kJournalMaxBytes = 1 << 16;

// Where the journal of the file at path lives: beside it, under a name only the brander makes.
std::string journal_path(const std::string& path);

std::string encode_journal(const JournalRecord& record);
// The record, or nothing when the bytes are not a whole journal (cut short, checksum wrong,
// lengths that do not add up).
std::optional<JournalRecord> decode_journal(std::string_view bytes);

// What a journal found beside a file means for that file.
enum class JournalFit {
  kRedo,     // the file it describes, with every byte at the offset old or new: finish the write
  kDone,     // the file already holds the new bytes (the write was finished, or the file was
             // replaced by a finished copy): only the journal is left to remove
  kForeign,  // another file, or bytes that somebody else changed since: never applied
};
// current: the file's bytes at the record's offset, as many as the record holds (empty when the
// file is too short for them).
JournalFit journal_fit(const JournalRecord& record, const struct stat& file,
                       std::span<const std::uint8_t> current);

// Writes the journal and flushes it and its directory. On failure nothing is left behind. mode:
// whoever may read the file may read its journal, or could not tell a half-done write.
FileResult write_journal(const std::string& journal, const JournalRecord& record,
                         const std::string& name, mode_t mode);

enum class JournalRead { kNone, kTorn, kFailed, kFound };
// Reads the journal at its path: kNone when there is none, kTorn when it is not a whole journal
// (its writer was cut off before the file was touched), kFailed when it cannot be read. st: the
// journal's own status (its owner and mode), for telling who wrote it.
JournalRead read_journal(const std::string& journal, JournalRecord& out, struct stat& st);

// Whether a journal of that status may be applied to a file of owner file_owner: one written by
// the caller, by root or by the file's owner, and writable by nobody else. Anybody may put a file
// under the journal's name in a directory that others may write into; applying it would write
// its bytes into the file with the caller's rights.
bool journal_trusted(const struct stat& journal, uid_t file_owner);

// Removes the journal; false when it could not be removed. flush: the removal is put on disk
// before this returns. Not needed once the write the journal describes is on disk (a journal that
// comes back after a power loss then only writes the same bytes again), but needed when the write
// was undone or not begun: a journal coming back would then finish a change reported as failed.
bool remove_journal(const std::string& journal, bool flush);

// Flushes a directory's entries (new and removed names) to disk.
void sync_directory(const std::string& dir);
std::string dir_of(const std::string& path);
std::string base_of(const std::string& path);

}  // namespace host
