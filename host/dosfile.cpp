// File layer over the system calls of the seam.
#include "host/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "host/file/fd.h"
#include "host/file/sysops.h"
#include "host/state.h"
#include "host/text.h"

namespace host {
namespace {

int& last_error() { return detail::state().last_file_error; }

bool exists(const std::string& path) {
  struct stat st;
  return sys().stat(path.c_str(), &st) == 0;
}

// The entry of dir that matches component without regard to case; the first in sorted order
// wins so that the choice does not depend on the directory's order. ("." and ".." always exist,
// so they are never looked for.)
std::optional<std::string> match_in(const std::string& dir, std::string_view component) {
  Fd d(sys().open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  std::vector<std::string> names;
  if (!d.ok() || sys().list_directory(d.get(), names) != 0) return std::nullopt;
  std::erase_if(names, [&](const std::string& n) { return !equal_ignoring_case(n, component); });
  if (names.empty()) return std::nullopt;
  return *std::min_element(names.begin(), names.end());
}

}  // namespace

namespace {

// dos_path's matching; past the first component that matches nothing, the rest as written when
// keep_rest holds, else the whole name as written.
std::string matched_path(std::string_view name, bool keep_rest) {
  std::string written(name);
  if (written.empty() || exists(written)) return written;
  std::string slashed = written;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (exists(slashed)) return slashed;

  std::string path = slashed.front() == '/' ? "/" : "";
  std::size_t pos = path.size();
  while (pos <= slashed.size()) {
    std::size_t end = slashed.find('/', pos);
    if (end == std::string::npos) end = slashed.size();
    std::string_view component(slashed.data() + pos, end - pos);
    // DOS names cannot end in spaces: names filled to a field's width lose them.
    component = drop_trailing_spaces(component);
    if (!component.empty()) {
      std::string candidate = path + std::string(component);
      if (!exists(candidate)) {
        auto hit = match_in(path, component);
        if (!hit) return keep_rest ? path + slashed.substr(pos) : slashed;
        candidate = path + *hit;
      }
      path = candidate;
      if (end < slashed.size()) path += '/';
    }
    pos = end + 1;
  }
  return path;
}

}  // namespace

std::string dos_path(std::string_view name) { return matched_path(name, false); }

std::string dos_path_to_make(std::string_view name) { return matched_path(name, true); }

// Only regular files are files: a FIFO, device, socket or directory is refused as a missing file
// is. The open does not block (a FIFO without a writer would wait for ever, a device may
// too); for a regular file the flag changes nothing, so it is left on.
int fopen(std::string_view name, OpenMode mode) {
  int flags = (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
  // The name as written first; the DOS-style matching only when no such file exists.
  std::string written(name);
  int fd = written.empty() ? (errno = ENOENT, -1) : sys().open(written.c_str(), flags, 0);
  if (fd < 0 && errno == ENOENT && !written.empty()) {
    std::string path = dos_path(name);
    if (path != written) fd = sys().open(path.c_str(), flags, 0);
    if (fd < 0 && path == written) errno = ENOENT;
  }
  struct stat st;
  if (fd >= 0) {
    int kept = sys().fstat(fd, &st) == 0 ? 0 : (errno ? errno : EIO);
    if (kept == 0 && !S_ISREG(st.st_mode)) kept = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    if (kept != 0) {
      sys().close(fd);
      fd = -1;
      errno = kept;
    }
  }
  last_error() = fd < 0 ? (errno ? errno : EIO) : 0;
  return fd < 0 ? -1 : fd;
}

std::size_t fread(int handle, void* buffer, std::size_t n) {
  ssize_t got = sys().read(handle, buffer, n);
  last_error() = got < 0 ? (errno ? errno : EIO) : 0;
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

std::size_t fwrite(int handle, const void* buffer, std::size_t n) {
  ssize_t put = sys().write(handle, buffer, n);
  last_error() = put < 0 ? (errno ? errno : EIO) : 0;
  return put < 0 ? 0 : static_cast<std::size_t>(put);
}

long long fseek(int handle, long long offset, int origin) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    last_error() = EINVAL;
    return -1;
  }
  off_t at = sys().lseek(handle, static_cast<off_t>(offset), kWhence[origin]);
  last_error() = at < 0 ? (errno ? errno : EIO) : 0;
  return at;
}

bool fclose(int handle) {
  int rc = sys().close(handle);
  last_error() = rc < 0 ? (errno ? errno : EIO) : 0;
  return rc == 0;
}

int ferror() { return last_error(); }

std::optional<DosTime> file_time(int handle) {
  struct stat st;
  if (sys().fstat(handle, &st) != 0) {
    last_error() = errno ? errno : EIO;
    return std::nullopt;
  }
  std::tm tm{};
  time_t t = st.st_mtim.tv_sec;
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return DosTime{};
  DosTime when;
  when.date =
      static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  when.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return when;
}

bool set_file_time(int handle, DosTime when) {
  std::tm tm{};
  tm.tm_year = (when.date >> 9) + 80;
  tm.tm_mon = ((when.date >> 5) & 15) - 1;
  tm.tm_mday = when.date & 31;
  tm.tm_hour = when.time >> 11;
  tm.tm_min = (when.time >> 5) & 63;
  tm.tm_sec = (when.time & 31) * 2;
  tm.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = std::mktime(&tm);
  times[1].tv_nsec = 0;
  times[0].tv_sec = 0;
  int rc = sys().futimens(handle, times);
  last_error() = rc < 0 ? (errno ? errno : EIO) : 0;
  return rc == 0;
}

bool file_exists(std::string_view name) {
  struct stat st;
  std::string path = dos_path(name);
  return !path.empty() && sys().stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> read_whole_file(std::string_view name, std::size_t limit) {
  int fd = fopen(name);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[65536];
  while (text.size() < limit) {
    std::size_t got = fread(fd, chunk, std::min(sizeof chunk, limit - text.size()));
    if (ferror() != 0) {
      fclose(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, got);
  }
  fclose(fd);
  return text;
}

}  // namespace host
