// Telling a file from a new one that was given its inode number.
#include "host/file/identity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>

#include "host/file/sysops.h"

namespace host {
namespace {

std::uint64_t nanoseconds(std::int64_t sec, std::uint32_t nsec) {
  return static_cast<std::uint64_t>(sec) * 1000000000ull + nsec;
}

// The mark from statx and the inode flags; the change time when neither gives a better one.
void mark(FileIdentity& id, const struct statx* sx, int fd, const struct stat& st) {
  if (sx && (sx->stx_mask & STATX_BTIME)) {
    id.kind = FileIdentity::Mark::kBirth;
    id.mark = nanoseconds(sx->stx_btime.tv_sec, sx->stx_btime.tv_nsec);
    return;
  }
  int generation = 0;
  if (fd >= 0 && sys().ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    id.kind = FileIdentity::Mark::kGeneration;
    id.mark = static_cast<std::uint32_t>(generation);
    return;
  }
  id.kind = FileIdentity::Mark::kChangeTime;
  id.mark = nanoseconds(st.st_ctim.tv_sec, static_cast<std::uint32_t>(st.st_ctim.tv_nsec));
}

FileIdentity basics(const struct stat& st) {
  FileIdentity id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = static_cast<std::uint64_t>(st.st_size);
  return id;
}

}  // namespace

FileIdentity identify(int fd, const struct stat& st) {
  FileIdentity id = basics(st);
  struct statx sx {};
  bool have = sys().statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0;
  mark(id, have ? &sx : nullptr, fd, st);
  return id;
}

bool identify_at(int dir, const char* name, FileIdentity& out) {
  struct stat st {};
  if (sys().fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  out = basics(st);
  struct statx sx {};
  bool have = sys().statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0;
  // Without the file open its generation cannot be asked: a file system that keeps no birth
  // time is told by its change time here, which only makes a changed file look replaced.
  if (have && (sx.stx_mask & STATX_BTIME)) {
    mark(out, &sx, -1, st);
  } else {
    out.kind = FileIdentity::Mark::kChangeTime;
    out.mark = nanoseconds(st.st_ctim.tv_sec, static_cast<std::uint32_t>(st.st_ctim.tv_nsec));
  }
  return true;
}

bool same_inode(const FileIdentity& a, const FileIdentity& b) {
  if (a.dev != b.dev || a.ino != b.ino) return false;
  // Marks of different kinds (one look had the file open, one did not) cannot be compared.
  return a.kind != b.kind || a.mark == b.mark;
}

bool is_recorded_file(const FileIdentity& recorded, const FileIdentity& file) {
  return recorded.kind != FileIdentity::Mark::kNone && recorded.kind == file.kind &&
         recorded.ino == file.ino && recorded.mark == file.mark && recorded.size == file.size;
}

}  // namespace host
