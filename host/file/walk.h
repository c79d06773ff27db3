// Resolving a path to its directory, held open, and the file's name in it, one component at a
// time and without a second lookup: symbolic links are followed as the kernel would follow
// them, except one that another user put in a shared sticky folder (as the kernel's
// protected_symlinks would not follow it), in any component.
#pragma once

#include <string>

#include "host/file/fd.h"
#include "host/file/fileresult.h"

namespace host {

struct WalkedPath {
  Fd dir;            // the file's directory (readable where it may be, else a place to look up)
  std::string path;  // the file's path with every link resolved, for results
  std::string name;  // the file's name in dir (not a link, unless one was swapped in since)
};

FileResult walk_path(const std::string& written, WalkedPath& out);

}  // namespace host
