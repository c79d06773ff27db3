// Who may keep a file's set-id bits and capability across a write, and putting them back.
#include "host/file/privileges.h"

#include <cerrno>

#include "host/file/sysops.h"

namespace host {

// The caller and root are settled first, before any look at ownership. With mode 06755, a writer
// who owns the file but is outside its group keeps 04000, and any other user keeps 0.
Keepable keepable(std::uint32_t mode, const struct stat& file, uid_t writer) {
  const mode_t setid = static_cast<mode_t>(mode) & (S_ISUID | S_ISGID);
  if (writer == sys().fsuid() || writer == 0) return {setid, true};
  Keepable k;
  if (writer == file.st_uid) {
    k.setid = setid & S_ISUID;
    if (sys().user_in_group(writer, file.st_gid)) k.setid |= setid & S_ISGID;
  }
  return k;
}

std::optional<std::string> capability_of(int fd) {
  char value[kCapabilityMaxBytes];
  // A value longer than the buffer makes the call fail (ERANGE), so it reads as no capability.
  ssize_t n = sys().fgetxattr(fd, kCapabilityAttribute, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

bool restore_privileges(int fd, const JournalRecord& r, const struct stat& file, uid_t writer,
                        bool& restored) {
  restored = false;
  const Keepable k = keepable(r.mode, file, writer);
  struct stat now {};
  if (sys().fstat(fd, &now) != 0) return false;
  // The permission bits stay as they are; only the set-id bits are the writer's to keep.
  const mode_t current = now.st_mode & 07777;
  // Built from the mode the file has now, not the recorded one: 0755 with 04000 to keep gives
  // 04755, and 06755 with nothing to keep gives 0755.
  const mode_t wanted = (current & ~static_cast<mode_t>(S_ISUID | S_ISGID)) | k.setid;
  if (wanted != current) {
    if (sys().fchmod(fd, wanted) == 0) {
      restored = true;
    } else if (errno != EPERM) {
      // errno still holds the cause here, and write_in_place reports it.
      return false;
    }
  }
  if (!r.capability || !k.capability) return true;
  int rc = sys().fsetxattr(fd, kCapabilityAttribute, r.capability->data(), r.capability->size(), 0);
  if (rc == 0) restored = true;
  return rc == 0 || errno == EPERM;
}

CallersFileRights::CallersFileRights(bool on) : on_(on) {
  if (!on_) return;
  if (sys().capget(saved_) != 0) {
    // With on_ cleared the destructor restores nothing, since saved_ was never filled.
    on_ = ok_ = false;
    return;
  }
  const uid_t uid = sys().getuid();
  const gid_t gid = sys().getgid();
  gid_ = sys().setfsgid(gid);
  uid_ = sys().setfsuid(uid);
  CapabilitySets none = saved_;
  // Only the effective sets are emptied; the permitted ones stay, so the destructor can raise them
  // again.
  none.effective[0] = none.effective[1] = 0;
  // setfsuid(2) reports no failure: the ids are read back.
  ok_ = sys().capset(none) == 0 && sys().fsuid() == uid && sys().fsgid() == gid;
}

CallersFileRights::~CallersFileRights() {
  if (!on_) return;
  sys().setfsuid(uid_);
  sys().setfsgid(gid_);
  // Last, because a setfsuid back to 0 itself alters the effective set.
  sys().capset(saved_);
}

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_ = sys().sigaction(SIGXFSZ, &ignore, &previous_) == 0;
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
  // Scopes nest: the one in write_in_place puts back the SIG_IGN that replace_range had set.
  if (saved_) sys().sigaction(SIGXFSZ, &previous_, nullptr);
}

}  // namespace host
