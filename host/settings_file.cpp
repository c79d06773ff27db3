// Settings files, opened by the path walk and judged by who could replace them.
#include "host/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "host/dosfile.h"
#include "host/env.h"
#include "host/file/fd.h"
#include "host/file/sysops.h"
#include "host/file/walk.h"

namespace host {
namespace {

constexpr mode_t kWrittenByOthers = S_IWGRP | S_IWOTH;

bool trusted(uid_t owner) { return owner == 0 || owner == sys().fsuid(); }

std::string in_folder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

// Why someone other than root and the program's user could have put the file there or could
// replace it: the file itself, then each name looked up on the way to it (links included).
PassedOver replaceable(const std::vector<WalkStep>& trail, const std::string& path,
                       const struct stat& file) {
  if (!trusted(file.st_uid)) return {PassedOver::kForeignFile, path, file.st_uid};
  if (file.st_mode & kWrittenByOthers) return {PassedOver::kWritableFile, path, file.st_uid};
  for (std::size_t i = 0; i < trail.size(); ++i) {
    const WalkStep& s = trail[i];
    if (!trusted(s.folder_st.st_uid)) {
      return {PassedOver::kForeignFolder, s.folder, s.folder_st.st_uid};
    }
    if (!(s.folder_st.st_mode & kWrittenByOthers)) continue;
    if (!(s.folder_st.st_mode & S_ISVTX)) {
      return {PassedOver::kWritableFolder, s.folder, s.folder_st.st_uid};
    }
    // In a sticky folder only an entry's owner (and the folder's) may remove or rename it. The
    // file's own entry is the file opened.
    const uid_t owner = i + 1 == trail.size() ? file.st_uid : s.entry_st.st_uid;
    if (!trusted(owner)) return {PassedOver::kForeignEntry, in_folder(s.folder, s.name), owner};
  }
  return {};
}

}  // namespace

int open_settings_file(std::string_view name, int& error, PassedOver& passed) {
  passed = {};
  error = 0;
  const std::string path = dos_path(name);
  // A name that ends in "/" names a folder, as the kernel takes it; the walk would drop the "/".
  if (!path.empty() && path.back() == '/') {
    error = ENOTDIR;
    return -1;
  }
  const bool secure = secure_execution();
  WalkedPath walked;
  std::vector<WalkStep> trail;
  FileResult r = walk_path(path, walked, secure ? &trail : nullptr);
  if (!r.ok()) {
    if (r.fault == FileResult::Fault::kForeignLink) passed = {PassedOver::kForeignLink, r.path, 0};
    error = r.error ? r.error : ENOENT;
    return -1;
  }
  // The file's own name was no link for the walk; one swapped in since is not followed. The
  // open does not block: a FIFO without a writer would wait for ever.
  Fd fd(sys().openat(walked.dir.get(), walked.name.c_str(),
                     O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0));
  if (!fd.ok()) {
    error = errno ? errno : EIO;
    return -1;
  }
  struct stat st {};
  if (sys().fstat(fd.get(), &st) != 0) {
    error = errno ? errno : EIO;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  if (secure) {
    passed = replaceable(trail, walked.path, st);
    if (passed) {
      error = EPERM;
      return -1;
    }
  }
  return fd.release_fd();
}

}  // namespace host
