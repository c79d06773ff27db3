// Copies in the making: a new file beside its target under a name of a form only this layer
// makes, the caller's alone until it is renamed into place; and the removal of copies that a
// killed process left behind.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "host/file/fd.h"

namespace host {

// A copy being written in the directory open at dir. It is created with mode 0600 (no set-id
// bit, no capability, no permission for anyone but its owner); whatever the finished file is to
// carry is put on through fd() after rename_over. While it lives, a SIGINT, SIGTERM or SIGHUP
// removes the copy and then takes the course the signal had before (the process ends by it
// when it was not caught): an interrupted command leaves no copy that only the sweep would
// find. One copy at a time: the layer serves one thread.
class TempCopy {
 public:
  // Creates the copy beside base; ok() tells, with errno set on failure.
  TempCopy(int dir, const std::string& base);
  // Removes the copy unless it was renamed into place, and gives the signals back.
  ~TempCopy();
  TempCopy(const TempCopy&) = delete;
  TempCopy& operator=(const TempCopy&) = delete;

  bool ok() const { return fd_.ok(); }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  // Renames the copy over name in its directory; false with errno set, the copy still there.
  // From a successful rename until settled() (or the scope's end) the three signals are held
  // off, so that what is put on the renamed file through fd() is done before they end the
  // process: the name then holds the finished file, or (after a SIGKILL) one without privileges.
  bool rename_over(const std::string& name);
  void settled();
  // Closes the descriptor now; false when the close failed.
  [[nodiscard]] bool close() { return fd_.close(); }

 private:
  int dir_;
  std::string name_;
  Fd fd_;
  bool created_ = false, renamed_ = false, holding_ = false;
  sigset_t held_from_{};  // the mask before the hold that rename_over began
};

// The name prefix of the copies of the file called base (beside it, so that copies left by a
// killed process can be found and removed).
std::string replacement_prefix(const std::string& base);

// Removes the copies in the directory open at dir that processes no longer running left, of
// any file there; returns how many. A copy is removed only when its name has the form that
// TempCopy gives (a process number and a sequence), its process is gone (a process that kill(2)
// may not signal is there), and it passes the journals' ownership test against file, the status
// of the file changed beside it (or of the directory, for a new file): written_by_trusted
// (journal.h). Anything else, whoever made it, is left alone. once: the listing of the directory
// from this process's first look at it serves (see list_directories_once).
int remove_stale_replacements(int dir, const struct stat& file, bool once = false);

// For a process that changes many files in few directories (km5 brand over a list): a change in
// place looks for dead copies in the listing of its directory that this process made first, not
// in a new one, since listing a large directory costs more than the change itself. Copies that
// brands killed meanwhile wait for the next process, or for the next change by a copy (which
// always lists). Off by default.
void list_directories_once(bool on);
bool listing_directories_once();

}  // namespace host
