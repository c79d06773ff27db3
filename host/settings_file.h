// Opening a configuration or user log file to read it: the name found as the file layer finds
// DOS-style names, then walked one component at a time, so that a link another user put in a
// shared sticky folder is never followed. In secure execution a file is read only when nobody
// but root and the user the program runs as could have put it there or could replace it: the
// file and every folder on its path are theirs and written by no group and no others, save a
// sticky folder, whose entry on the path must be theirs. Any other file is passed over as if it
// were absent; the facts of why are given for whoever explains the run.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace host {

struct PassedOver {
  enum Why {
    kNone,
    kForeignLink,  // path: a link of another user in a shared sticky folder
    // Secure execution only; owner is the owner of what path names.
    kForeignFile,     // the file belongs to another user
    kWritableFile,    // its group or others may write it
    kForeignFolder,   // a folder on its path belongs to another user
    kWritableFolder,  // a folder on its path may be written by its group or others
    kForeignEntry,    // in a shared sticky folder, the entry on the path belongs to another user
  } why = kNone;
  std::string path;  // the link, file, folder or entry concerned
  uid_t owner = 0;
  explicit operator bool() const { return why != kNone; }
};

// A handle open for reading (shared, not inherited, regular files only, as fopen gives), or -1
// with error set and, for a file passed over by the rules above, passed filled in.
int open_settings_file(std::string_view name, int& error, PassedOver& passed);

}  // namespace host
