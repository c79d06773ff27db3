// The path walk: each directory opened from the one before it, each link checked and followed.
#include "host/file/walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "host/file/sysops.h"

namespace host {
namespace {

using Fault = FileResult::Fault;
using Op = FileResult::Op;

constexpr int kMaxLinks = 40;  // as the kernel's bound on links in one lookup

// The names between the slashes of path.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) parts.emplace_back(path, at, end - at);
    at = end + 1;
  }
  return parts;
}

void push_parts(std::deque<std::string>& rest, const std::string& path) {
  std::vector<std::string> parts = components(path);
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

FileResult failed(int error, const std::string& path) {
  Fault fault = error == ENOENT || error == ENOTDIR ? Fault::kNoSuchFile : Fault::kSystem;
  return FileResult::cannot_open(fault, Op::kResolve, error, path);
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace

bool foreign_link(const struct stat& link, const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && link.st_uid != sys().fsuid() &&
         link.st_uid != folder.st_uid;
}

FileResult walk_path(const std::string& written, WalkedPath& out, std::vector<WalkStep>* trail) {
  if (written.empty()) return failed(ENOENT, written);
  std::vector<std::string> at;  // the components of the directory reached
  if (written[0] != '/') {
    std::string here;
    if (!sys().realpath(".", here)) return failed(errno, written);
    at = components(here);
  }
  Fd dir(sys().open(written[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  if (!dir.ok()) return failed(errno, written);
  std::deque<std::string> rest;
  push_parts(rest, written);
  if (rest.empty()) rest.emplace_back(".");
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    const bool last = rest.empty();
    if (part == "." && !last) continue;
    struct stat st {};
    const bool looked_up = part != "." && part != ".." &&
                           sys().fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (trail && part != "." && part != "..") {
      WalkStep step{joined(at), part, {}, st};
      if (sys().fstat(dir.get(), &step.folder_st) != 0) return failed(errno, written);
      trail->push_back(step);
    }
    if (looked_up && S_ISLNK(st.st_mode)) {
      struct stat folder {};
      if (sys().fstat(dir.get(), &folder) != 0) return failed(errno, written);
      if (foreign_link(st, folder)) {
        return FileResult::cannot_open(Fault::kForeignLink, Op::kResolve, EACCES,
                                       joined(at) + (at.empty() ? "" : "/") + part);
      }
      if (++links > kMaxLinks) return failed(ELOOP, written);
      std::vector<char> target(4096);
      ssize_t n = sys().readlinkat(dir.get(), part.c_str(), target.data(), target.size());
      if (n < 0) return failed(errno, written);
      const std::string to(target.data(), static_cast<std::size_t>(n));
      if (!to.empty() && to[0] == '/') {
        dir = Fd(sys().open("/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!dir.ok()) return failed(errno, written);
        at.clear();
      }
      push_parts(rest, to);
      if (rest.empty()) rest.emplace_back(".");
      continue;
    }
    if (last) {
      out.name = part;
      break;
    }
    // A directory: opened from the one before, without following a link swapped in meanwhile
    // (the next round then finds the link and judges it).
    Fd next(
        sys().openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!next.ok()) {
      if (errno == ELOOP && ++links <= kMaxLinks) {
        rest.push_front(part);
        continue;
      }
      return failed(errno, written);
    }
    dir = std::move(next);
    if (part == "..") {
      if (!at.empty()) at.pop_back();
    } else {
      at.push_back(part);
    }
  }
  // Readable, to flush and list it; only a folder the caller may not read is held as a place
  // to look names up in.
  int readable = sys().openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (readable < 0 && errno != EACCES) return failed(errno, written);
  out.dir = readable >= 0 ? Fd(readable) : std::move(dir);
  out.path = joined(at);
  out.path = (out.path == "/" ? "" : out.path) + "/" + out.name;
  return FileResult::success();
}

FileResult walk_path(const std::string& written, WalkedPath& out) {
  return walk_path(written, out, nullptr);
}

}  // namespace host
