// The redo journal of a write in place: a small file beside the changed file that holds what is
// needed to finish (or tell apart) a write that a kill or a power loss cut off: the file's
// identity, the offset, the old and the new bytes, the times to keep, the file's mode and file
// capability before the write, and a checksum over all of it. It is flushed with its directory
// before the file is touched and removed once the write is flushed, so a journal that is found
// describes a write that may be half done. Every call takes the directory held open by the
// caller, so that a name swapped above it changes nothing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file/fileresult.h"
#include "host/file/identity.h"

namespace host {

struct JournalRecord {
  std::uint32_t version = 2;  // 1: written before the identity mark and the privileges were kept
  FileIdentity file;          // the file when the journal was written
  std::uint64_t offset = 0;
  bool keep_times = false;
  struct timespec atime {}, mtime {};
  std::uint32_t mode = 0;                 // permission bits before the write, set-id included
  std::optional<std::string> capability;  // the file capability before the write
  std::vector<std::uint8_t> old_bytes, new_bytes;  // of equal length
};

// The longest change a journal holds: far more than a block, far less than a file.
inline constexpr std::size_t kJournalMaxBytes = 1 << 16;
// The longest file capability kept (a version 3 capability takes 24 bytes).
inline constexpr std::size_t kCapabilityMaxBytes = 64;

// A name derived from base that fits a directory entry with room for suffix: base itself when
// short, else its start and a hash of all of it, so that no two names share one (a short name
// that has the form of a cut one is cut as well).
std::string fitted_name(const std::string& base, std::size_t suffix);
// The journal's name beside the file called base (a name only this layer makes), and its
// whole path beside the file at path.
std::string journal_name(const std::string& base);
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
  kForeign,  // another file (a reused inode number included), or bytes that somebody else
             // changed since: never applied
};
// current: the file's bytes at the record's offset, as many as the record holds (empty when the
// file is too short for them).
JournalFit journal_fit(const JournalRecord& record, const FileIdentity& file,
                       std::span<const std::uint8_t> current);

// Writes the journal as name in dir and flushes it and dir. On failure nothing is left behind
// and the result's path is shown_path. mode: whoever may read the file may read its journal.
FileResult write_journal(int dir, const std::string& name, const JournalRecord& record,
                         mode_t mode, const std::string& shown_path);

enum class JournalRead { kNone, kTorn, kFailed, kFound };
// Reads the journal name in dir: kNone when there is none, kTorn when it is not a whole journal
// (its writer was cut off before the file was touched), kFailed when it exists and cannot be
// read (error set). st: the journal's own status (its owner and mode), for telling who wrote it.
JournalRead read_journal(int dir, const std::string& name, JournalRecord& out, struct stat& st,
                         int& error);

// The ownership test of what this layer finds beside a file and acts on (a journal, to apply or
// remove it; a dead process's copy, to remove it): whether the entry of status left is a regular
// file of one link on the file system of file (the file's status, or its directory's), written by
// the caller, by root or by file's owner, and writable by nobody else. Anybody may put a file
// under such a name in a directory that others may write into.
bool written_by_trusted(const struct stat& left, const struct stat& file);

// Removes the journal; false (errno set) when it could not be removed. flush: the removal is put
// on disk before this returns. Not needed once the write the journal describes is on disk (a
// journal that comes back after a power loss then only writes the same bytes again), but needed
// when the write was undone or not begun: a journal coming back would then finish a change
// reported as failed.
bool remove_journal(int dir, const std::string& name, bool flush);

// Flushes a directory's entries (new and removed names) to disk.
void sync_directory(int dir);
std::string dir_of(const std::string& path);
std::string base_of(const std::string& path);

}  // namespace host
