// What the kernel takes off a file that is written (its file capability always, its set-id bits
// when the writer may not keep them), what of it comes back and for whom; and the file-size
// signal held off while a file is written, so that a write over the limit fails instead.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/file/journal.h"

namespace host {

inline constexpr const char* kCapabilityAttribute = "security.capability";

// The set-id bits of mode (and whether the file capability) that writer could have kept on the
// file of status file: all of them for the caller itself (the kernel decides what its rights
// allow) and for root; for the file's owner the set-user-id bit, and the set-group-id bit when
// it belongs to the file's group, never a capability.
struct Keepable {
  mode_t setid = 0;
  bool capability = false;
};
Keepable keepable(std::uint32_t mode, const struct stat& file, uid_t writer);

// The file capability of the open file, when it has one.
std::optional<std::string> capability_of(int fd);

// After the write of record's bytes by writer: puts back the set-id bits and capability that
// record kept and writer could have kept, and takes off those it could not. A refusal (EPERM) is
// the kernel's rule for the caller and no failure. restored: whether the mode or the capability
// was changed (and so needs a flush of its own).
bool restore_privileges(int fd, const JournalRecord& record, const struct stat& file, uid_t writer,
                        bool& restored);

// SIGXFSZ ignored for the scope: a write over the file-size limit then fails with EFBIG.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool saved_ = false;
};

}  // namespace host
