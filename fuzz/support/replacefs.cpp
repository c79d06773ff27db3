// The in-memory directory behind the seam, and its planted faults.
#include "replacefs.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "check.h"

namespace kfuzz {

// Calls are counted from 0 over the object's life and the count never goes back, so one call at
// most fails: with fail_at 2, two calls pass, the third sets errno and returns true, and later
// ones pass. A caller that refuses for another reason before asking here uses up no number.
bool ReplaceFs::fault(int error) {
  if (calls_++ != how_.fail_at) return false;
  fired_ = true;
  errno = error;
  return true;
}

// The reference survives the opening of further handles, since map entries do not move, but not
// the close of its own, which erases the entry.
ReplaceFs::Handle& ReplaceFs::handle(int fd, const char* call) {
  auto it = handles_.find(fd);
  KF_CHECK(it != handles_.end(), "%s on a handle that is not open (%d)", call, fd);
  return it->second;
}

// The file is looked up by the handle's path each time, so rename has to rewrite the paths of open
// handles, and a handle whose file was unlinked fails the check at its next use of the node.
ReplaceFs::Node& ReplaceFs::node(const Handle& h, const char* call) {
  KF_CHECK(!h.path.empty(), "%s on the directory", call);
  auto it = files_.find(h.path);
  KF_CHECK(it != files_.end(), "%s on «%s», which is gone", call, shown(h.path).c_str());
  return it->second;
}

// Descriptors count up from 5000 and are not given out again after a close, so that handle()
// catches a stale one instead of finding a newer file under it.
int ReplaceFs::open(const char* path, int flags, mode_t mode) {
  std::string p(path);
  KF_CHECK(flags & O_CLOEXEC, "«%s» opened without close-on-exec", shown(p).c_str());
  int fd = next_fd_++;
  if (flags & O_DIRECTORY) {
    // open_directory takes a number of its own, so the one just taken is given back.
    --next_fd_;
    return open_directory(p == "." ? std::filesystem::current_path().string() : p);
  }
  if (flags & O_CREAT) {
    KF_CHECK(flags & O_EXCL, "«%s» created without O_EXCL", shown(p).c_str());
    // With dir_ "/a/b", "/a/b/t" passes, while "/a/bc" and "/a/b/c/t" do not.
    KF_CHECK(p.rfind(dir_ + "/", 0) == 0 && p.find('/', dir_.size() + 1) == std::string::npos,
             "temporary «%s» not beside the file", shown(p).c_str());
    if (files_.count(p)) {
      errno = EEXIST;
      return -1;
    }
    if (fault(ENOSPC)) return -1;
    Node n;
    n.mode = mode & 07777;
    n.ino = next_ino_++;
    files_[p] = n;
    // A created file is writable whatever access mode was asked for, and needs no lock, unlike an
    // existing one opened for writing.
    handles_[fd] = {p, true, 0, 0};
    return fd;
  }
  if (!files_.count(p)) {
    errno = ENOENT;
    return -1;
  }
  bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (writing) {
    // The new handle is not in the table yet, so the lock must be held through another one that is
    // already open on the same path.
    KF_CHECK(locked_exclusively(p), "«%s» opened for writing without its lock", shown(p).c_str());
    if (how_.busy) {
      errno = ETXTBSY;
      return -1;
    }
    if (fault(EACCES)) return -1;
  }
  handles_[fd] = {p, writing, 0, 0};
  return fd;
}

// Reads at an offset without moving the handle's position. In a file of 12 bytes, 10 asked for at
// offset 8 give 4, or 3 when the planted fault comes short; at or past the end the answer is 0.
ssize_t ReplaceFs::pread(int fd, void* buf, std::size_t n, off_t offset) {
  Handle& h = handle(fd, "pread");
  const std::string& b = node(h, "pread").bytes;
  KF_CHECK(offset >= 0, "pread at a negative offset");
  bool failed = fault(EIO);
  // A read of nothing cannot come short, so it gets the error even when short faults are chosen.
  if (failed && (!how_.fail_short || n == 0)) return -1;
  std::size_t at = static_cast<std::size_t>(offset);
  std::size_t got = at < b.size() ? std::min(n, b.size() - at) : 0;
  if (failed && got > 0) {
    --got;  // comes one byte short
    harmless_ = true;
  }
  std::memcpy(buf, b.data() + (at < b.size() ? at : b.size()), got);
  return static_cast<ssize_t>(got);
}

ssize_t ReplaceFs::read(int fd, void* buf, std::size_t n) {
  Handle& h = handle(fd, "read");
  // Going through pread gives both reads one set of bounds and one fault count; the position then
  // moves by what was really delivered, so a short read can be continued.
  ssize_t got = pread(fd, buf, n, h.pos);
  if (got > 0) h.pos += got;
  return got;
}

ssize_t ReplaceFs::write(int fd, const void* buf, std::size_t n) {
  Handle& h = handle(fd, "write");
  KF_CHECK(h.writable, "write to «%s», opened for reading", shown(h.path).c_str());
  std::string& b = node(h, "write").bytes;
  if (fault(ENOSPC)) {
    // Half of 5 bytes is 2, but half of 1 would be 0, so a write that small fails outright.
    if (!how_.fail_short || n < 2) return -1;
    n = n / 2;
    harmless_ = true;  // a writer may write on from where it stopped
  }
  // Set once the fault is past, so a write that failed outright leaves both marks alone. Any later
  // write clears flushed again, and rename then demands a new fsync.
  h.wrote = true;
  h.flushed = false;
  std::size_t at = static_cast<std::size_t>(h.pos);
  // The string grows but is never cut; a position beyond the end leaves a gap filled with zero
  // bytes.
  if (b.size() < at + n) b.resize(at + n);
  std::memcpy(b.data() + at, buf, n);
  h.pos += static_cast<off_t>(n);
  return static_cast<ssize_t>(n);
}

// A position past the end is allowed, one before the start is not: at position 4, SEEK_CUR with -5
// gives EINVAL and the position stays. A whence other than SEEK_SET or SEEK_CUR counts from the
// end.
off_t ReplaceFs::lseek(int fd, off_t offset, int whence) {
  Handle& h = handle(fd, "lseek");
  off_t base = whence == SEEK_SET ? 0
               : whence == SEEK_CUR ? h.pos
                                    : static_cast<off_t>(node(h, "lseek").bytes.size());
  if (offset < 0 && -offset > base) {
    errno = EINVAL;
    return -1;
  }
  return h.pos = base + offset;
}

int ReplaceFs::close(int fd) {
  bool wrote = handle(fd, "close").wrote;
  // The handle goes before the fault is tried, so a close that reports EIO has still closed it,
  // and a second close would fail the check.
  handles_.erase(fd);
  // The fault is asked for only when something was written, so closing a handle that was just read
  // from does not shift the count.
  return wrote && fault(EIO) ? -1 : 0;
}

void ReplaceFs::fill_stat(const Node& n, struct stat* st) const {
  std::memset(st, 0, sizeof *st);
  // All files share one device number, so the inode number is what tells them apart.
  st->st_dev = 1;
  st->st_ino = n.ino;
  st->st_nlink = 1;
  st->st_mode = S_IFREG | n.mode;
  st->st_size = static_cast<off_t>(n.bytes.size());
  st->st_uid = n.uid;
  st->st_gid = n.gid;
  st->st_atim = n.atime;
  st->st_mtim = n.mtime;
}

int ReplaceFs::fstat(int fd, struct stat* st) {
  Handle& h = handle(fd, "fstat");
  if (h.path.empty()) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | 0755;
    return 0;
  }
  fill_stat(node(h, "fstat"), st);
  return 0;
}

int ReplaceFs::stat(const char* path, struct stat* st) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    errno = ENOENT;
    return -1;
  }
  fill_stat(it->second, st);
  return 0;
}

// The caller's own handle counts as well as others. Handles are matched by path, which rename
// keeps up to date.
bool ReplaceFs::locked_exclusively(const std::string& path) const {
  for (const auto& [fd, h] : handles_) {
    if (h.path == path && h.lock == LOCK_EX) return true;
  }
  return false;
}

// A lock is granted at once, whatever other handles hold, and replaces the handle's earlier one.
// An unlock, which must carry LOCK_NB too, leaves 0.
int ReplaceFs::flock(int fd, int operation) {
  Handle& h = handle(fd, "flock");
  KF_CHECK(operation & LOCK_NB, "a lock waited for without a bound");
  h.lock = operation & (LOCK_SH | LOCK_EX);
  return 0;
}

ssize_t ReplaceFs::pwrite(int fd, const void* buf, std::size_t n, off_t offset) {
  Handle& h = handle(fd, "pwrite");
  KF_CHECK(h.writable, "pwrite to «%s», opened for reading", shown(h.path).c_str());
  KF_CHECK(offset >= 0, "pwrite at a negative offset");
  std::string& b = node(h, "pwrite").bytes;
  std::size_t at = static_cast<std::size_t>(offset);
  // The offset is compared first so that the subtraction cannot wrap. In a file of 10 bytes, 2
  // bytes at offset 8 fit and 3 do not: writing in place never makes a file longer.
  KF_CHECK(at <= b.size() && n <= b.size() - at, "pwrite past the end of «%s»", shown(h.path).c_str());
  if (fault(ENOSPC)) {
    if (!how_.fail_short || n < 2) return -1;
    n = n / 2;
    harmless_ = true;  // a short write is written on from where it stopped
  }
  h.wrote = true;
  h.flushed = false;
  std::memcpy(b.data() + at, buf, n);
  // Counted after any halving, so the total holds the bytes that really went in.
  in_place_ += n;
  return static_cast<ssize_t>(n);
}

// The flushed mark stays as it was: only fsync makes a written copy ready for rename.
int ReplaceFs::fdatasync(int fd) {
  Handle& h = handle(fd, "fdatasync");
  KF_CHECK(h.writable, "fdatasync of «%s», opened for reading", shown(h.path).c_str());
  return fault(EIO) ? -1 : 0;
}

int ReplaceFs::ioctl(int fd, unsigned long, void*) {
  handle(fd, "ioctl");
  errno = EOPNOTSUPP;  // no clones, no inode flags
  return -1;
}

// A length of 0 means that the file has no extended attributes, which agrees with ENODATA from
// fgetxattr.
ssize_t ReplaceFs::flistxattr(int fd, char*, std::size_t) {
  handle(fd, "flistxattr");
  return 0;
}

ssize_t ReplaceFs::fgetxattr(int fd, const char*, void*, std::size_t) {
  handle(fd, "fgetxattr");
  errno = ENODATA;
  return -1;
}

int ReplaceFs::fsetxattr(int fd, const char*, const void*, std::size_t, int) {
  handle(fd, "fsetxattr");
  return 0;
}

int ReplaceFs::fsync(int fd) {
  Handle& h = handle(fd, "fsync");
  // A directory is never writable, so it has to leave before the check; its flush also takes no
  // fault number.
  if (h.path.empty()) return 0;
  KF_CHECK(h.writable, "fsync of «%s», opened for reading", shown(h.path).c_str());
  if (fault(EIO)) return -1;
  h.flushed = true;
  return 0;
}

int ReplaceFs::fchmod(int fd, mode_t mode) {
  Handle& h = handle(fd, "fchmod");
  KF_CHECK(h.writable, "fchmod of the original «%s»", shown(h.path).c_str());
  if (fault(EPERM)) return -1;
  node(h, "fchmod").mode = mode & 07777;
  return 0;
}

int ReplaceFs::fchown(int fd, uid_t uid, gid_t gid) {
  Handle& h = handle(fd, "fchown");
  KF_CHECK(h.writable, "fchown of the original «%s»", shown(h.path).c_str());
  // This refusal is a setting of its own and holds for each call, without using a fault number.
  if (how_.chown_denied) {
    errno = EPERM;
    return -1;
  }
  Node& n = node(h, "fchown");
  n.uid = uid;
  n.gid = gid;
  return 0;
}

int ReplaceFs::futimens(int fd, const struct timespec times[2]) {
  Handle& h = handle(fd, "futimens");
  // The original's times are set (before a write in place, to find out whether they can be)
  // only under its lock.
  KF_CHECK(h.writable || locked_exclusively(h.path), "futimens of «%s» without its lock",
           shown(h.path).c_str());
  if (fault(EPERM)) return -1;
  Node& n = node(h, "futimens");
  n.atime = times[0];
  n.mtime = times[1];
  return 0;
}

int ReplaceFs::rename(const char* from, const char* to) {
  auto it = files_.find(from);
  KF_CHECK(it != files_.end(), "rename of «%s», which does not exist", shown(from).c_str());
  // The lock is looked for on the target's path, so the handle that holds it must stay open until
  // the rename is done.
  KF_CHECK(locked_exclusively(to), "rename over «%s» without its lock", shown(to).c_str());
  // A copy may stay open across its rename (its mode is put on after it), once its bytes are
  // flushed; its descriptor then leads to the renamed file.
  for (const auto& [fd, h] : handles_) {
    KF_CHECK(!(h.writable && h.path == from && !h.flushed),
             "rename of «%s» before its bytes were flushed", shown(from).c_str());
  }
  // The fault comes before any change, so a failed rename leaves both files as they were.
  if (fault(EIO)) return -1;
  // The node is copied out because the erase destroys it. Its inode number goes with it, so the
  // target path now shows the number of the file moved there.
  Node moved = it->second;
  files_.erase(it);
  files_[to] = moved;
  for (auto& [fd, h] : handles_) {
    if (h.path == from) h.path = to;
  }
  ++renames_;
  return 0;
}

int ReplaceFs::unlink(const char* path) {
  if (files_.erase(path) == 0) {
    errno = ENOENT;
    return -1;
  }
  return 0;
}

// The source offset is the caller's and is advanced for it, while the target is written at its
// handle's own position. With 10 bytes left, 8 asked for and copy_chunk 3, 3 are moved and both
// places advance by 3.
ssize_t ReplaceFs::copy_file_range(int in, off_t* in_off, int out, off_t* out_off, std::size_t n) {
  Handle& from = handle(in, "copy_file_range");
  Handle& to = handle(out, "copy_file_range");
  KF_CHECK(to.writable && in_off && !out_off, "copy_file_range used otherwise than expected");
  if (how_.no_kernel_copy) {
    errno = EXDEV;
    return -1;
  }
  // Coming short means 0 here, the same answer as at the end of the source, so a caller has to
  // compare the total with the size it expects.
  if (fault(EIO)) return how_.fail_short ? 0 : -1;
  const std::string& src = node(from, "copy_file_range").bytes;
  std::size_t at = static_cast<std::size_t>(*in_off);
  std::size_t moved = at < src.size() ? std::min(n, src.size() - at) : 0;
  if (how_.copy_chunk) moved = std::min(moved, how_.copy_chunk);
  // A copy of the bytes is taken first because both handles may lead to one file, whose string the
  // resize below could move.
  std::string data = src.substr(at < src.size() ? at : src.size(), moved);
  to.wrote = true;
  to.flushed = false;
  std::string& dst = node(to, "copy_file_range").bytes;
  std::size_t put = static_cast<std::size_t>(to.pos);
  if (dst.size() < put + moved) dst.resize(put + moved);
  std::memcpy(dst.data() + put, data.data(), moved);
  to.pos += static_cast<off_t>(moved);
  *in_off += static_cast<off_t>(moved);
  return static_cast<ssize_t>(moved);
}

int ReplaceFs::open_directory(const std::string& path) {
  // The character after the match must be a slash, so that whole components are compared: with
  // dir_ "/ab/c", "/" and "/ab" can be opened but "/a" cannot.
  const bool on_the_way = path == "/" || (dir_.rfind(path, 0) == 0 && dir_[path.size()] == '/');
  if (path != dir_ && !on_the_way) {
    errno = ENOENT;
    return -1;
  }
  int fd = next_fd_++;
  Handle h;
  h.dir_at = path;
  handles_[fd] = h;
  return fd;
}

std::string ReplaceFs::way_down(const Handle& dir, const std::string& name) const {
  if (name == ".") return dir.dir_at;
  // The root is left out of the join, since "//name" would not match the text of dir_.
  std::string child = (dir.dir_at == "/" ? "" : dir.dir_at) + "/" + name;
  bool on_the_way = child == dir_ || (dir_.rfind(child, 0) == 0 && dir_[child.size()] == '/');
  return on_the_way ? child : "";
}

ssize_t ReplaceFs::readlinkat(int, const char*, char*, std::size_t) {
  // EINVAL is what readlinkat reports for a name that exists but is not a link.
  errno = EINVAL;  // no links here
  return -1;
}

// Turns a name into the full path that the path-based calls and files_ use. The handle must be the
// files' own directory, and the name a single component; "." gives the directory itself.
std::string ReplaceFs::in_dir(int dir, const char* name, const char* call) {
  KF_CHECK(handle(dir, call).path.empty(), "%s relative to a file", call);
  KF_CHECK(handle(dir, call).dir_at == dir_, "%s in a directory above the files", call);
  std::string n(name);
  KF_CHECK(n.find('/') == std::string::npos, "%s of «%s», not a name in the directory", call,
           shown(n).c_str());
  return n == "." ? dir_ : dir_ + "/" + n;
}

int ReplaceFs::openat(int dir, const char* name, int flags, mode_t mode) {
  const Handle& h = handle(dir, "openat");
  if (flags & O_DIRECTORY) {
    std::string down = h.dir_at == dir_ && std::string(name) == "." ? dir_ : way_down(h, name);
    if (down.empty()) {
      errno = ENOENT;
      return -1;
    }
    return open_directory(down);
  }
  return open(in_dir(dir, name, "openat").c_str(), flags, mode);
}

int ReplaceFs::fstatat(int dir, const char* name, struct stat* st, int) {
  const Handle& h = handle(dir, "fstatat");
  if (h.dir_at != dir_) {
    // Above the files' directory just the next folder down exists, and it is described as a folder
    // without an inode number or times.
    if (way_down(h, name).empty()) {
      errno = ENOENT;
      return -1;
    }
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | 0755;
    return 0;
  }
  return stat(in_dir(dir, name, "fstatat").c_str(), st);
}

int ReplaceFs::statx(int, const char*, int, unsigned, struct statx*) {
  errno = ENOSYS;  // no birth times: the identity falls back to what fstat gives
  return -1;
}

int ReplaceFs::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return rename(in_dir(from_dir, from, "renameat").c_str(), in_dir(to_dir, to, "renameat").c_str());
}

int ReplaceFs::unlinkat(int dir, const char* name, int) {
  return unlink(in_dir(dir, name, "unlinkat").c_str());
}

int ReplaceFs::faccessat(int dir, const char* name, int, int) {
  // Called for its checks alone: access is granted without looking the file up.
  in_dir(dir, name, "faccessat");
  return 0;
}

int ReplaceFs::reopen(int fd, int flags) {
  // The handle's present path is used, so after a rename this opens the renamed file. The new
  // handle starts at position 0 without a lock; opening for writing still needs the exclusive
  // lock, which fd itself may hold.
  std::string path = handle(fd, "reopen").path;
  KF_CHECK(!path.empty(), "reopen of the directory");
  return open(path.c_str(), flags | O_CLOEXEC, 0);
}

int ReplaceFs::list_directory(int dir, std::vector<std::string>& names) {
  names.clear();
  const Handle& h = handle(dir, "list_directory");
  if (h.path.empty() && h.dir_at != dir_) {
    // A folder on the way down to the files (a DOS-style name being matched there) holds the
    // next folder down and nothing else.
    std::string below = dir_.substr(h.dir_at == "/" ? 1 : h.dir_at.size() + 1);
    names.push_back(below.substr(0, below.find('/')));
    return 0;
  }
  in_dir(dir, ".", "list_directory");
  // The names come sorted, as the map is. Keys stored by the caller must begin with dir_ and a
  // slash, because that many characters are cut off unseen.
  for (const auto& [path, node] : files_) names.push_back(path.substr(dir_.size() + 1));
  return 0;
}

}  // namespace kfuzz
