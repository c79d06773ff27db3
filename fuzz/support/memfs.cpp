// In-memory files behind the system-call seam.
#include "memfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "check.h"
#include "host/text.h"

namespace kfuzz {

// Two names mean the same file when their keys are equal. Letters go to upper case, backslashes
// become slashes, a run of slashes shrinks to one and spaces before a slash or at the end vanish,
// so "a \\b.cfg " with its two backslashes gives "A/B.CFG".
std::string name_key(std::string_view name) {
  std::string key;
  // Trims the whole key built so far; only the component just finished can end in spaces.
  auto end_component = [&] {
    key.resize(host::drop_trailing_spaces(key).size());
  };
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c == '/') {
      end_component();
      if (!key.empty() && key.back() == '/') continue;
    }
    key += host::ascii_upper(c);
  }
  end_component();
  return key;
}

void MemFs::clear() {
  // Handles point into files_, so each must be closed before the files go.
  KF_CHECK(handles_.empty(), "%zu file handle(s) left open", handles_.size());
  files_.clear();
  opened_.clear();
}

void MemFs::add(MemFile file) {
  // Room taken up front keeps the files from moving as up to 16 are added, so pointers from find()
  // and in open handles stay valid.
  files_.reserve(16);
  if (file.name.empty() || find(file.name)) return;  // the first file of a name wins
  files_.push_back(std::move(file));
}

const MemFile* MemFs::find(std::string_view name) const {
  std::string key = name_key(name);
  for (const MemFile& f : files_) {
    if (name_key(f.name) == key) return &f;
  }
  return nullptr;
}

MemFs::Handle* MemFs::handle(int fd) {
  auto it = handles_.find(fd);
  return it == handles_.end() ? nullptr : &it->second;
}

int MemFs::open(const char* path, int flags, mode_t) {
  KF_CHECK((flags & O_ACCMODE) == O_RDONLY, "file «%s» opened for writing", shown(path).c_str());
  KF_CHECK(flags & O_CLOEXEC, "file «%s» opened without close-on-exec", shown(path).c_str());
  // Every folder exists, whatever files share its name: names are only looked up.
  if (flags & O_DIRECTORY) {
    const std::string p = path;
    int fd = next_fd_++;
    // A null file marks a folder handle. The current folder is kept as an empty string, so that
    // openat() puts no "./" before a name.
    handles_[fd] = {nullptr, 0, p == "." ? std::string() : p};
    return fd;
  }
  // Recorded before the lookup, so attempts at absent files count too; folder opens do not.
  opened_.emplace_back(path);
  const MemFile* f = find(path);
  if (!f) {
    errno = ENOENT;
    return -1;
  }
  int fd = next_fd_++;
  handles_[fd] = {f, 0, ""};
  return fd;
}

int MemFs::openat(int dir, const char* name, int flags, mode_t mode) {
  Handle* h = handle(dir);
  KF_CHECK(h && !h->file, "openat in a handle that is no open folder (%d)", dir);
  // In folder "CFG" the name "A" gives "CFG/A", in "/" it gives "/A", and "." gives the folder
  // itself.
  std::string path = std::string(name) == "." ? h->folder
                     : h->folder.empty()      ? std::string(name)
                     : h->folder == "/"       ? "/" + std::string(name)
                                              : h->folder + "/" + name;
  if (path.empty()) path = ".";
  return open(path.c_str(), flags, mode);
}

int MemFs::fstatat(int dir, const char*, struct stat*, int) {
  KF_CHECK(handle(dir) && !handle(dir)->file, "fstatat in a handle that is no open folder (%d)",
           dir);
  errno = ENOENT;  // no entry is a link; what is a file the open tells
  return -1;
}

ssize_t MemFs::read(int fd, void* buf, std::size_t n) {
  Handle* h = handle(fd);
  KF_CHECK(h && h->file, "read from a handle that is not open (%d)", fd);
  if (h->file->read_fails) {
    errno = EIO;
    return -1;
  }
  const std::string& b = h->file->bytes;
  // lseek() may leave the position past the end, where the plain subtraction would wrap round to a
  // huge count.
  std::size_t left = h->pos < static_cast<off_t>(b.size()) ? b.size() - h->pos : 0;
  std::size_t got = n < left ? n : left;
  // With 10 bytes a read of 10 gives 9, and the next finds one left and gives 0, which looks like
  // the end of the file.
  if (h->file->read_short && got > 0) --got;
  std::memcpy(buf, b.data() + h->pos, got);
  h->pos += static_cast<off_t>(got);
  return static_cast<ssize_t>(got);
}

ssize_t MemFs::write(int fd, const void*, std::size_t) {
  fail("write to handle %d of a file opened for reading", fd);
}

ssize_t MemFs::pread(int fd, void* buf, std::size_t n, off_t offset) {
  Handle* h = handle(fd);
  KF_CHECK(h && h->file, "pread from a handle that is not open (%d)", fd);
  // Going through read() applies the same failures and short counts; the position is put back even
  // when the read fails.
  off_t keep = h->pos;
  h->pos = offset;
  ssize_t got = read(fd, buf, n);
  h->pos = keep;
  return got;
}

off_t MemFs::lseek(int fd, off_t offset, int whence) {
  Handle* h = handle(fd);
  KF_CHECK(h && h->file, "seek on a handle that is not open (%d)", fd);
  if (h->file->seek_fails) {
    errno = EIO;
    return -1;
  }
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? h->pos
                                                            : static_cast<off_t>(h->file->bytes.size());
  // In a 10-byte file, -3 from the end gives 7, while -11 fails and leaves the position alone.
  if (offset < 0 && -offset > base) {
    errno = EINVAL;
    return -1;
  }
  h->pos = base + offset;
  return h->pos;
}

int MemFs::close(int fd) {
  KF_CHECK(handles_.erase(fd) == 1, "close of a handle that is not open (%d)", fd);
  return 0;
}

int MemFs::fstat(int fd, struct stat* st) {
  Handle* h = handle(fd);
  KF_CHECK(h, "fstat on a handle that is not open (%d)", fd);
  std::memset(st, 0, sizeof *st);
  if (!h->file) {
    st->st_mode = S_IFDIR | 0755;
    return 0;
  }
  st->st_mode = S_IFREG | 0444;
  // The full size, even for a file whose reads fail or come up short.
  st->st_size = static_cast<off_t>(h->file->bytes.size());
  return 0;
}

int MemFs::fsync(int fd) { fail("fsync of handle %d opened for reading", fd); }
int MemFs::fchmod(int fd, mode_t) { fail("fchmod of handle %d", fd); }
int MemFs::fchown(int fd, uid_t, gid_t) { fail("fchown of handle %d", fd); }
int MemFs::futimens(int fd, const struct timespec*) { fail("futimens of handle %d", fd); }
ssize_t MemFs::copy_file_range(int in, off_t*, int, off_t*, std::size_t) {
  fail("copy_file_range from handle %d", in);
}

DescriptorProbe::DescriptorProbe() {
  // The system hands out the lowest free descriptor, so the number taken and released here is the
  // one a real file opened next would get.
  fd_ = ::dup(0);
  // With standard input closed there is nothing to duplicate, so another open finds the free
  // number.
  if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY);
  ::close(fd_);
}

// F_GETFD fails on a number that is not open; success means something still holds it.
bool DescriptorProbe::still_free() const { return ::fcntl(fd_, F_GETFD) == -1; }

}  // namespace kfuzz
