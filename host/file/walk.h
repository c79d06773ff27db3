// Resolving a path to its directory, held open, and the file's name in it, one component at a
// time and without a second lookup: symbolic links are followed as the kernel would follow
// them, except one that another user put in a shared sticky folder (as the kernel's
// protected_symlinks would not follow it), in any component.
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

FileResult walk_path(const std::string& written, WalkedPath& out);

// One name the walk looked up: the folder it stands in and the entry itself, a link not followed
// (the last one is the file's). Who may replace each entry is told by these.
struct WalkStep {
  std::string folder;       // the folder's path
  std::string name;         // the entry's name in it
  struct stat folder_st {};
  struct stat entry_st {};  // st_mode 0 when there is no such entry
};

// The same walk, adding every name looked up on the way to trail (when given), in order.
FileResult walk_path(const std::string& written, WalkedPath& out, std::vector<WalkStep>* trail);

}  // namespace host
