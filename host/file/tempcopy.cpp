// A copy's temporary name, its removal on every way out (a signal's included), and the sweep of
// copies that killed processes left.
#include "host/file/tempcopy.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "host/file/journal.h"
#include "host/file/sysops.h"

namespace host {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr const char* kCopyMark = ".new~";

// The copy a signal is to remove, and the dispositions it found. Read by the handler, so only
// plain data; armed is set last and cleared first.
struct Armed {
  volatile sig_atomic_t armed = 0;
  int dir = -1;
  char name[NAME_MAX + 1] = {};
  struct sigaction previous[kSignalCount] = {};
  bool installed[kSignalCount] = {};
};
Armed copy_in_making;

// Runs inside a signal handler, so it calls the kernel directly: the seam's calls are ordinary
// code (a test's may record or allocate), which a handler may not run.
void on_signal(int signal) {
  const int saved = errno;
  if (copy_in_making.armed) {
    copy_in_making.armed = 0;
    ::unlinkat(copy_in_making.dir, copy_in_making.name, 0);
  }
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) ::sigaction(signal, &copy_in_making.previous[i], nullptr);
  }
  // Pending until this handler returns, then taken as it was before.
  ::raise(signal);
  errno = saved;
}

sigset_t signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

void hold_signals(sigset_t& before) {
  const sigset_t set = signal_set();
  sys().sigprocmask(SIG_BLOCK, &set, &before);
}

void release_signals(const sigset_t& before) { sys().sigprocmask(SIG_SETMASK, &before, nullptr); }

// Our handler for each signal that was not ignored (an ignored one ends nothing).
void install_handlers() {
  struct sigaction ours {};
  ours.sa_handler = on_signal;
  sigemptyset(&ours.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    copy_in_making.installed[i] = false;
    struct sigaction& was = copy_in_making.previous[i];
    if (sys().sigaction(kSignals[i], nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
    copy_in_making.installed[i] = sys().sigaction(kSignals[i], &ours, nullptr) == 0;
  }
}

void restore_handlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (copy_in_making.installed[i]) {
      sys().sigaction(kSignals[i], &copy_in_making.previous[i], nullptr);
      copy_in_making.installed[i] = false;
    }
  }
}

unsigned next_sequence() {
  static unsigned sequence = 0;
  return sequence++;
}

}  // namespace

TempCopy::TempCopy(int dir, const std::string& base) : dir_(dir) {
  const std::string prefix = replacement_prefix(base);
  // The handlers are in place and the name armed before a signal can see the new file.
  sigset_t before;
  hold_signals(before);
  install_handlers();
  for (int attempt = 0; attempt < 100 && !fd_.ok(); ++attempt) {
    name_ = prefix + std::to_string(sys().getpid()) + "-" + std::to_string(next_sequence());
    fd_ = Fd(sys().openat(dir, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600));
    if (!fd_.ok() && errno != EEXIST) break;
  }
  const int error = errno;
  created_ = fd_.ok();
  if (created_ && name_.size() < sizeof copy_in_making.name) {
    copy_in_making.dir = dir;
    std::memcpy(copy_in_making.name, name_.c_str(), name_.size() + 1);
    copy_in_making.armed = 1;
  }
  if (!fd_.ok()) restore_handlers();
  release_signals(before);
  errno = error;
}

TempCopy::~TempCopy() {
  sigset_t before;
  hold_signals(before);
  copy_in_making.armed = 0;
  fd_.reset();
  if (created_ && !renamed_) sys().unlinkat(dir_, name_.c_str(), 0);
  restore_handlers();
  // After a rename the mask from before the hold; the one saved here has the signals held.
  release_signals(holding_ ? held_from_ : before);
}

bool TempCopy::rename_over(const std::string& name) {
  sigset_t before;
  hold_signals(before);
  if (sys().renameat(dir_, name_.c_str(), dir_, name.c_str()) != 0) {
    const int error = errno;
    release_signals(before);
    errno = error;
    return false;
  }
  copy_in_making.armed = 0;
  renamed_ = true;
  holding_ = true;
  held_from_ = before;
  return true;
}

void TempCopy::settled() {
  if (!holding_) return;
  holding_ = false;
  release_signals(held_from_);
}

std::string replacement_prefix(const std::string& base) {
  // Room for the mark, a process number and a sequence within the longest name.
  return "." + fitted_name(base, 5 + 24) + kCopyMark;
}

namespace {

// The names of copies in each directory this process listed, for brands that may take that
// listing rather than list the directory again.
using DirKey = std::pair<dev_t, ino_t>;
std::map<DirKey, std::vector<std::string>>& listed_copies() {
  static std::map<DirKey, std::vector<std::string>> listed;
  return listed;
}

// The names in the directory that may be copies of some file there.
bool copy_names(int dir, bool once, std::vector<std::string>*& names) {
  static std::vector<std::string> fresh;
  struct stat st {};
  const bool known = once && sys().fstat(dir, &st) == 0;
  if (known) {
    auto it = listed_copies().find({st.st_dev, st.st_ino});
    if (it != listed_copies().end()) {
      names = &it->second;
      return true;
    }
  }
  std::vector<std::string> all;
  if (sys().list_directory(dir, all) != 0) return false;
  std::erase_if(all, [](const std::string& n) { return n.find(kCopyMark) == std::string::npos; });
  if (!known) {
    fresh = std::move(all);
    names = &fresh;
    return true;
  }
  names = &(listed_copies()[{st.st_dev, st.st_ino}] = std::move(all));
  return true;
}

// The process number in a name of the form TempCopy gives (".", a name, the mark, then
// <pid>-<sequence>); 0 for any other name.
pid_t writer_of(const std::string& name) {
  const std::size_t mark = name.rfind(kCopyMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return 0;
  const char* p = name.c_str() + mark + std::strlen(kCopyMark);
  if (*p < '0' || *p > '9') return 0;
  char* end = nullptr;
  long pid = std::strtol(p, &end, 10);
  if (pid <= 0 || pid > INT_MAX || *end != '-') return 0;
  const char* seq = end + 1;
  if (*seq < '0' || *seq > '9') return 0;
  std::strtoul(seq, &end, 10);
  return *end == '\0' ? static_cast<pid_t>(pid) : 0;
}

bool once_a_directory = false;

}  // namespace

void list_directories_once(bool on) { once_a_directory = on; }
bool listing_directories_once() { return once_a_directory; }

int remove_stale_replacements(int dir, const struct stat& file, bool once) {
  std::vector<std::string>* names = nullptr;
  if (!copy_names(dir, once, names)) return 0;
  const pid_t me = sys().getpid();
  int removed = 0;
  std::erase_if(*names, [&](const std::string& name) {
    const pid_t pid = writer_of(name);
    // Our own number: a copy of this process, or of a dead one whose number we were given.
    if (pid == 0 || pid == me) return false;
    // A copy of a process that is still there may be in the making: a brand into a new file
    // holds no lock of the name it writes beside.
    if (sys().kill(pid, 0) == 0 || errno == EPERM) return false;
    struct stat st {};
    if (sys().fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;  // gone
    if (!written_by_trusted(st, file)) return false;
    if (sys().unlinkat(dir, name.c_str(), 0) == 0) ++removed;
    return true;  // gone, by us or by another
  });
  return removed;
}

}  // namespace host
