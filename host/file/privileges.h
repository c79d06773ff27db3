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
#include "host/file/sysops.h"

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

// File access as the user who started a set-id program, for the scope (when on): that user's
// real user and group as the file-system ids, and no effective capability. A name that user
// controls (a link planted in the current folder, say) then leads to nothing the user could not
// change without the program. Both are the calling thread's, and come back at the end.
class CallersFileRights {
 public:
  explicit CallersFileRights(bool on);
  ~CallersFileRights();
  CallersFileRights(const CallersFileRights&) = delete;
  CallersFileRights& operator=(const CallersFileRights&) = delete;
  // False when the rights could not be lowered: then nothing may be opened in the scope.
  bool ok() const { return ok_; }

 private:
  bool on_ = false, ok_ = true;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  CapabilitySets saved_;
};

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
