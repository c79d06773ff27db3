// Resolving a path to its directory, held open, and the file's name in it, one component at a
// time and without a second lookup: symbolic links are followed as the kernel would follow
// them, with one exception.
//
// The link rule: a symbolic link in a sticky folder that others may write into (/tmp), owned
// neither by the caller (its file-system user) nor by the folder's owner, is not followed, in any
// component of the path: its owner may point it anywhere (as the kernel's protected_symlinks
// would not follow it either). The walk then fails with kForeignLink.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/file/fd.h"
#include "host/file/fileresult.h"

namespace host {

struct WalkedPath {
  Fd dir;            // the file's directory (readable where it may be, else a place to look up)
  std::string path;  // the file's path with every link resolved, for results
  std::string name;  // the file's name in dir (not a link, unless one was swapped in since)
};

// Walks written (absolute, or from the current folder) to out; on failure the result says why
// (kNoSuchFile, kForeignLink, or the call that failed).
FileResult walk_path(const std::string& written, WalkedPath& out);

// The link rule: whether a link of status link in the folder of status folder is one the walk
// does not follow.
bool foreign_link(const struct stat& link, const struct stat& folder);

// One name the walk looked up: the folder it stands in and the entry itself, a link not followed
// (the last one is the file's). Who may replace each entry is told by these.
struct WalkStep {
  std::string folder;  // the folder's path
  std::string name;    // the entry's name in it
  struct stat folder_st {};
  struct stat entry_st {};  // st_mode 0 when there is no such entry
};

// The same walk, adding every name looked up on the way to trail (when given), in order.
FileResult walk_path(const std::string& written, WalkedPath& out, std::vector<WalkStep>* trail);

}  // namespace host
