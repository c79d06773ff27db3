// A running program, as the system call seam sees it: Linux refuses to open the file of a running
// program for writing ("text file busy"), so a brand of it must go by a copy. The tests and the
// branding benchmark stand this in for a program that really runs.
#pragma once

#include <fcntl.h>

#include <cerrno>

#include "host/file/sysops.h"

namespace testing_support {

class RunningFile : public host::SysOps {
 public:
  int reopen(int fd, int flags) override {
    if ((flags & O_ACCMODE) != O_RDONLY) {
      errno = ETXTBSY;
      return -1;
    }
    return SysOps::reopen(fd, flags);
  }
};

}  // namespace testing_support
