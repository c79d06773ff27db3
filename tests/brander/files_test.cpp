// How a branded file is written: in place behind a journal, or, when it is running, beside the
// original and renamed over it, with mode, owner, times, links and directory entries as they
// should be; and every call of the file layer made to fail or come short in turn on both paths,
// the file byte-identical to the old or the new one afterwards each time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <tuple>

#include "brander/brand.h"
#include "host/file/replace.h"
#include "host/file/sysops.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = read_bytes(KM5_EXE);
    write_bytes("prog", original_);
    ::chmod("prog", 0750);
    // The result every successful call below must produce.
    ASSERT_EQ(brand("prog", {{"F", "40"}, {"SERIAL", "S1"}}), 0);
    branded_ = read_bytes("prog");
    ASSERT_FALSE(same_bytes(branded_, original_));
    reset();
  }
  void reset() {
    write_bytes("prog", original_);
    ::chmod("prog", 0750);
  }
  int brand_prog(bool keep = true) { return brand("prog", {{"F", "40"}, {"SERIAL", "S1"}}, "DIREVA", keep); }

  testing_support::TempDir dir_;
  Bytes original_, branded_;
};

void set_mtime(const char* path, time_t sec, long nsec) {
  struct timespec t[2] = {{sec, nsec}, {sec, nsec}};
  ::utimensat(AT_FDCWD, path, t, 0);
}

TEST_F(Files, TimesAreKeptToTheNanosecondWhenAsked) {
  set_mtime("prog", 1000000000, 123456789);
  ASSERT_EQ(brand_prog(true), 0);
  struct stat st;
  ::stat("prog", &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

  reset();
  set_mtime("prog", 1000000000, 0);
  ASSERT_EQ(brand_prog(false), 0);
  ::stat("prog", &st);
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000) << "a written file gets the time of writing";

  reset();
  set_mtime("prog", 1000000000, 0);
  ASSERT_EQ(call_brand({host::Item::text("prog"), pair_items({{"F", "40"}}), host::Item::text("DIREVA")}), 0)
      << "three arguments";
  ::stat("prog", &st);
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(Files, ModeIsKeptAndNothingIsLeftBeside) {
  ::chmod("prog", 04751);
  ASSERT_EQ(brand_prog(), 0);
  struct stat st;
  ::stat("prog", &st);
  EXPECT_EQ(st.st_mode & 07777, 04751u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"});
}

TEST_F(Files, SymlinkStaysALinkAndItsTargetIsBranded) {
  ::mkdir("real", 0755);
  ::rename("prog", "real/prog");
  ASSERT_EQ(::symlink("real/prog", "link"), 0);
  ASSERT_EQ(brand("link", {{"F", "40"}, {"SERIAL", "S1"}}), 0);
  struct stat st;
  ASSERT_EQ(::lstat("link", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(same_bytes(read_bytes("real/prog"), branded_));
  EXPECT_EQ(dir_entries("real"), std::vector<std::string>{"prog"});
}

TEST_F(Files, HardLinksShareTheBrandedFile) {
  ASSERT_EQ(::link("prog", "other"), 0);
  struct stat before, after;
  ::stat("prog", &before);
  ASSERT_EQ(brand_prog(), 0);
  ::stat("prog", &after);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
  EXPECT_TRUE(same_bytes(read_bytes("other"), branded_))
      << "written in place, so every link sees it";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
}

TEST_F(Files, DosStyleNameFindsTheFile) {
  ::mkdir("Bin", 0755);
  ::rename("prog", "Bin/direva.exe");
  ASSERT_EQ(brand("BIN\\DIREVA.EXE", {{"F", "40"}, {"SERIAL", "S1"}}), 0);
  EXPECT_TRUE(same_bytes(read_bytes("Bin/direva.exe"), branded_));
}

TEST_F(Files, DirectoryThatTakesNoNewFilesFailsWithCannotOpen) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  ::mkdir("ro", 0755);
  ::rename("prog", "ro/prog");
  ::chmod("ro", 0555);
  EXPECT_EQ(brand("ro/prog", {{"F", "40"}}), -2);
  ::chmod("ro", 0755);
}

TEST_F(Files, CopiesOfKilledRunsGoAtTheNextSuccess) {
  std::string prefix = host::replacement_prefix("prog");
  // A process number that runs no process (beyond the largest the system hands out), and ours.
  std::string dead = prefix + "99999999-0", mine = prefix + std::to_string(::getpid()) + "-999";
  // A process that is running (init) may be writing its copy still, as a brand into a new file
  // of that name does without the name's lock.
  std::string alive = prefix + "1-0";
  write_bytes(dead, {1, 2, 3});
  write_bytes(mine, {1, 2, 3});
  write_bytes(alive, {1, 2, 3});
  // Names the brander does not make, though they begin like its copies.
  const std::string others[] = {prefix + "notes", prefix + "123-4.bak", prefix + "-5", prefix + "6-"};
  for (const auto& o : others) write_bytes(o, {1});
  ASSERT_EQ(brand_prog(), 0);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(mine)) << "this process's own copy is left alone";
  EXPECT_TRUE(std::filesystem::exists(alive)) << "a running process's copy is left alone";
  for (const auto& o : others) EXPECT_TRUE(std::filesystem::exists(o)) << o;
}

// A brand into a new file holds no lock of the name it writes beside: a brand of a file of that
// name by another process meanwhile must not take its copy for a dead one.
TEST_F(Files, CopyForANewFileSurvivesABrandOfThatNameMeanwhile) {
  write_bytes("target", original_);
  struct BrandDuringCopy : host::SysOps {
    int fsync(int fd) override {
      if (!done) {
        done = true;
        status = std::system((std::string(KM5_EXE) + " brand target F=41 >/dev/null 2>&1").c_str());
      }
      return SysOps::fsync(fd);
    }
    bool done = false;
    int status = -1;
  } ops;
  km5brand::Result r;
  {
    host::ScopedSysOps scope(&ops);
    r = brand_into("prog", {{"F", "40"}}, "target");
  }
  EXPECT_EQ(ops.status, 0) << "the other brand failed";
  EXPECT_TRUE(r.ok()) << r.cause;
  EXPECT_EQ(read_bytes("target").size(), original_.size());
  EXPECT_EQ(dir_entries("."), (std::vector<std::string>{"prog", "target"}));
}

TEST_F(Files, BrandThatChangesNoByteWritesNothing) {
  ASSERT_EQ(brand_prog(false), 0);
  struct stat before, after;
  ::stat("prog", &before);
  ASSERT_EQ(brand_prog(false), 0) << "the same values again";
  ::stat("prog", &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "not even the change time moved";
}

TEST_F(Files, FifoDeviceSocketAndDirectoryAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  ::mkdir("dir", 0755);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "sock");
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {{"fifo", "a FIFO"}, {"/dev/null", "a device"}, {"sock", "it is a socket, not a regular file"}, {"dir", "a directory"}};
  for (const auto& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    km5brand::Result r = brand_result(c.name, {{"F", "40"}});
    EXPECT_EQ(r.value(), -2) << c.name;
    EXPECT_NE(r.cause.find(c.says), std::string::npos) << r.cause;
    km5brand::StoredBlock block;
    r = km5brand::read_stored(c.name, block);
    EXPECT_EQ(r.value(), -2) << c.name;
    EXPECT_NE(r.cause.find(c.says), std::string::npos) << r.cause;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << c.name << " was waited on";
  }
  ::close(sock);
}

// Flags of the inode (chattr): set with the right to, always cleared again.
class InodeFlags {
 public:
  InodeFlags(const char* path, int flags) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
    int now = 0;
    ok_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &now) == 0 && (now |= flags, true) &&
          ::ioctl(fd_, FS_IOC_SETFLAGS, &now) == 0;
    flags_ = flags;
  }
  ~InodeFlags() {
    int now = 0;
    if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &now) == 0) {
      now &= ~flags_;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &now);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  int flags_ = 0;
  bool ok_ = false;
};

TEST_F(Files, ImmutableAndAppendOnlyFilesAreReportedAsSuch) {
  for (auto [flag, says] : {std::pair{FS_IMMUTABLE_FL, "immutable"}, std::pair{FS_APPEND_FL, "append-only"}}) {
    InodeFlags marked("prog", flag);
    if (!marked.ok()) GTEST_SKIP() << "cannot set inode flags here (needs root and a file system with them)";
    km5brand::Result r = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
    EXPECT_EQ(r.value(), -2);
    const std::string& cause = r.cause;
    EXPECT_NE(cause.find(says), std::string::npos) << cause;
    EXPECT_EQ(cause.find("chmod"), std::string::npos) << cause;
    EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
  }
  EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"});
}

TEST_F(Files, NoDescriptorOrMemoryIsLeftOnAnyPath) {
  write_bytes("text", {'h', 'i'});
  int fds = open_descriptors();
  auto mem = host::mem_counters().live_blocks;
  struct Case {
    std::string file, id;
    PairList pairs;
    int code;
  } cases[] = {
      {"prog", "DIREVA", {{"F", "1"}}, 0},      {"missing", "DIREVA", {}, -2},
      {"text", "DIREVA", {}, -3},               {"prog", "X", {}, -8},
      {"prog", "DIREVA", {{"F", "x"}}, -10},
      {"prog", "DIREVA", {{"A", "1"}, {"B", "1"}, {"C", "1"}, {"D", "1"}, {"E1", "1"}}, -9},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) EXPECT_EQ(brand(c.file, c.pairs, c.id), c.code) << c.file;
  }
  EXPECT_EQ(open_descriptors(), fds);
  EXPECT_EQ(host::mem_counters().live_blocks, mem);
}

// Makes the n-th call of one kind fail, or come short, and counts the calls.
class FaultyOps : public host::SysOps {
 public:
  enum Call {
    kOpen, kPread, kRead, kWrite, kCopy, kFstat, kFsync, kFchmod, kFutimens, kRename, kClose,
    kPwrite, kFdatasync, kFlock, kStat, kIoctl, kXattr, kCount
  };
  enum Mode { kFail, kShort };
  // busy: the file cannot be opened for writing, as when it is running.
  FaultyOps(Call call, int nth, Mode mode, bool kernel_copy = true, bool busy = false)
      : call_(call), nth_(nth), mode_(mode), kernel_copy_(kernel_copy), busy_(busy) {}

  int calls(Call c) const { return counts_[c]; }
  bool fired() const { return fired_; }
  // Every call in order, and whether it created a file (a journal or a copy).
  struct Logged {
    Call call;
    bool creates;
  };
  const std::vector<Logged>& log() const { return log_; }

  int open(const char* p, int f, mode_t m) override {
    if (hit(kOpen, f & O_CREAT)) return fail<int>();
    if (busy_ && (f & O_ACCMODE) != O_RDONLY && !(f & O_CREAT)) {
      errno = ETXTBSY;
      return -1;
    }
    return SysOps::open(p, f, m);
  }
  int openat(int d, const char* p, int f, mode_t m) override {
    if (hit(kOpen, f & O_CREAT)) return fail<int>();
    if (busy_ && (f & O_ACCMODE) != O_RDONLY && !(f & O_CREAT)) {
      errno = ETXTBSY;
      return -1;
    }
    return SysOps::openat(d, p, f, m);
  }
  int fstatat(int d, const char* p, struct stat* st, int f) override {
    return hit(kStat) ? fail<int>() : SysOps::fstatat(d, p, st, f);
  }
  int statx(int d, const char* p, int f, unsigned mask, struct statx* out) override {
    return hit(kStat) ? fail<int>() : SysOps::statx(d, p, f, mask, out);
  }
  int renameat(int fd, const char* a, int td, const char* b) override {
    return hit(kRename) ? fail<int>() : SysOps::renameat(fd, a, td, b);
  }
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    if (hit(kPwrite)) return mode_ == kShort && n > 1 ? SysOps::pwrite(fd, b, n / 2, o) : fail<ssize_t>();
    return SysOps::pwrite(fd, b, n, o);
  }
  int fdatasync(int fd) override { return hit(kFdatasync) ? fail<int>() : SysOps::fdatasync(fd); }
  int flock(int fd, int op) override { return hit(kFlock) ? fail<int>() : SysOps::flock(fd, op); }
  int stat(const char* p, struct stat* st) override { return hit(kStat) ? fail<int>() : SysOps::stat(p, st); }
  int ioctl(int fd, unsigned long r, void* a) override { return hit(kIoctl) ? fail<int>() : SysOps::ioctl(fd, r, a); }
  ssize_t flistxattr(int fd, char* l, std::size_t n) override {
    return hit(kXattr) ? fail<ssize_t>() : SysOps::flistxattr(fd, l, n);
  }
  ssize_t fgetxattr(int fd, const char* name, void* v, std::size_t n) override {
    return hit(kXattr) ? fail<ssize_t>() : SysOps::fgetxattr(fd, name, v, n);
  }
  int fsetxattr(int fd, const char* name, const void* v, std::size_t n, int f) override {
    return hit(kXattr) ? fail<int>() : SysOps::fsetxattr(fd, name, v, n, f);
  }
  ssize_t pread(int fd, void* b, std::size_t n, off_t o) override {
    if (hit(kPread)) return mode_ == kShort && n > 0 ? SysOps::pread(fd, b, n / 2, o) : fail<ssize_t>();
    return SysOps::pread(fd, b, n, o);
  }
  ssize_t read(int fd, void* b, std::size_t n) override {
    if (hit(kRead)) return mode_ == kShort && n > 0 ? SysOps::read(fd, b, n / 2) : fail<ssize_t>();
    return SysOps::read(fd, b, n);
  }
  ssize_t write(int fd, const void* b, std::size_t n) override {
    if (hit(kWrite)) return mode_ == kShort && n > 0 ? SysOps::write(fd, b, n / 2) : fail<ssize_t>();
    return SysOps::write(fd, b, n);
  }
  ssize_t copy_file_range(int in, off_t* io, int out, off_t* oo, std::size_t n) override {
    if (!kernel_copy_) {
      ++counts_[kCopy];
      errno = EXDEV;
      return -1;
    }
    if (hit(kCopy)) return mode_ == kShort && n > 1 ? SysOps::copy_file_range(in, io, out, oo, n / 2) : fail<ssize_t>();
    return SysOps::copy_file_range(in, io, out, oo, n);
  }
  int fstat(int fd, struct stat* st) override { return hit(kFstat) ? fail<int>() : SysOps::fstat(fd, st); }
  int fsync(int fd) override { return hit(kFsync) ? fail<int>() : SysOps::fsync(fd); }
  int fchmod(int fd, mode_t m) override { return hit(kFchmod) ? fail<int>() : SysOps::fchmod(fd, m); }
  int futimens(int fd, const struct timespec t[2]) override {
    return hit(kFutimens) ? fail<int>() : SysOps::futimens(fd, t);
  }
  int close(int fd) override {
    if (hit(kClose)) {
      SysOps::close(fd);  // the descriptor is gone either way, as with a real failing close
      return fail<int>();
    }
    return SysOps::close(fd);
  }

 private:
  bool hit(Call c, bool creates = false) {
    bool h = c == call_ && counts_[c] == nth_;
    ++counts_[c];
    log_.push_back({c, creates});
    fired_ |= h;
    return h;
  }
  template <typename T>
  T fail() {
    errno = EIO;
    return -1;
  }
  Call call_;
  int nth_;
  Mode mode_;
  bool kernel_copy_;
  bool busy_;
  int counts_[kCount] = {};
  std::vector<Logged> log_;
  bool fired_ = false;
};

// The code a failing call must give, by where it falls in a clean run: before the first read
// the file is being opened and locked (-2); then it is read (-5); from the first call of the
// write on (the times tried, a journal or a copy created) it is written (-7).
int expected_code(const FaultyOps& clean, FaultyOps::Call call, int nth) {
  const auto& log = clean.log();
  std::size_t at = 0, first_read = log.size(), first_write = log.size();
  for (std::size_t i = 0, seen = 0; i < log.size(); ++i) {
    if (log[i].call == call && static_cast<int>(seen++) == nth) at = i;
    if (log[i].call == FaultyOps::kPread && first_read == log.size()) first_read = i;
    if ((log[i].creates || log[i].call == FaultyOps::kFutimens) && first_write == log.size()) {
      first_write = i;
    }
  }
  return at < first_read ? -2 : at < first_write ? -5 : -7;
}

// Calls whose failure a brand goes past: the identity's mark and the inode flags have fallbacks,
// a file capability that cannot be read is none, a clone that fails is a copy, a descriptor
// that wrote nothing (or whose writes are flushed) loses nothing when its close fails, and the
// directory's flush after the copy's rename comes when the brand is done.
bool tolerated(FaultyOps::Call call, bool busy) {
  return call == FaultyOps::kIoctl || call == FaultyOps::kXattr || call == FaultyOps::kStat ||
         call == FaultyOps::kClose || (busy && call == FaultyOps::kFsync);
}

const char* const kCallNames[] = {"open",  "pread",     "read",  "write", "copy_file_range",
                                  "fstat", "fsync",     "fchmod", "futimens", "rename",
                                  "close", "pwrite",    "fdatasync", "flock", "stat",
                                  "ioctl", "xattr"};

// Every call when there are few; else the first and last few and one in the middle, which is
// where a copy in chunks can go wrong.
std::set<int> chosen_calls(int count) {
  std::set<int> n;
  for (int i = 0; i < count; ++i) {
    if (count <= 12 || i < 4 || i >= count - 4 || i == count / 2) n.insert(i);
  }
  return n;
}

// In place, or (the file running) by a copy made in the kernel or through a buffer.
struct Way {
  bool busy, kernel_copy;
};
// The way's name, which the test's name ends in.
std::ostream& operator<<(std::ostream& os, const Way& w) {
  return os << (!w.busy ? "InPlace" : w.kernel_copy ? "KernelCopy" : "BufferCopy");
}
class Faults : public Files, public ::testing::WithParamInterface<Way> {};

TEST_P(Faults, FailingCallsLeaveOldOrNewFile) {
  const auto [busy, kernel_copy] = GetParam();
  // Give the file an attribute, so that the copy has one to copy.
  ::setxattr("prog", "user.kalimor", "1", 1, 0);
  // Count the calls of one clean run first.
  FaultyOps counter(FaultyOps::kCount, -1, FaultyOps::kFail, kernel_copy, busy);
  {
    host::ScopedSysOps scope(&counter);
    ASSERT_EQ(brand_prog(), 0);
  }
  ASSERT_TRUE(same_bytes(read_bytes("prog"), branded_));
  // The reads of the search: the header, the program headers, the windows and the block.
  FaultyOps reads(FaultyOps::kCount, -1, FaultyOps::kFail);
  {
    reset();
    auto file = host::ReplaceableFile::open("prog", host::ReplaceableFile::Access::kRead);
    host::ScopedSysOps scope(&reads);
    km5brand::StoredBlock block;
    ASSERT_TRUE(km5brand::locate(file, "prog", block).ok());
  }
  ASSERT_GE(reads.calls(FaultyOps::kPread), 4);
  int fds = open_descriptors();
  auto mem = host::mem_counters().live_blocks;
  int failures = 0;
  for (auto mode : {FaultyOps::kFail, FaultyOps::kShort}) {
    for (int c = 0; c < FaultyOps::kCount; ++c) {
      auto call = static_cast<FaultyOps::Call>(c);
      for (int n : chosen_calls(counter.calls(call))) {
        reset();
        ::setxattr("prog", "user.kalimor", "1", 1, 0);
        FaultyOps ops(call, n, mode, kernel_copy, busy);
        km5brand::Result r;
        {
          host::ScopedSysOps scope(&ops);
          r = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
        }
        const int rc = r.value();
        std::string what = std::string(mode == FaultyOps::kFail ? "failing " : "short ") +
                           kCallNames[c] + " #" + std::to_string(n) + " gave " + std::to_string(rc);
        Bytes now = read_bytes("prog");
        if (rc == 0) {
          EXPECT_TRUE(mode == FaultyOps::kShort || tolerated(call, busy) || !ops.fired())
              << what << ": a failing call the brand did not notice (expected "
              << expected_code(counter, call, n) << ")";
          EXPECT_TRUE(same_bytes(now, branded_)) << what;
          char value[4] = {};
          EXPECT_EQ(::getxattr("prog", "user.kalimor", value, sizeof value), 1) << what;
        } else {
          ++failures;
          // A copy that failed once renamed into place holds the new bytes, and says so.
          EXPECT_TRUE(same_bytes(now, r.file.unchanged ? original_ : branded_)) << what;
          EXPECT_EQ(rc, expected_code(counter, call, n)) << what;
          if (call == FaultyOps::kPread && n < reads.calls(FaultyOps::kPread)) {
            EXPECT_EQ(rc, -5) << what;
          }
        }
        EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"}) << what;
        EXPECT_EQ(open_descriptors(), fds) << what;
        EXPECT_EQ(host::mem_counters().live_blocks, mem) << what;
      }
    }
  }
  EXPECT_GT(failures, 10);
}

INSTANTIATE_TEST_SUITE_P(Write, Faults,
                         ::testing::Values(Way{false, true}, Way{true, true}, Way{true, false}));

// A running file on a file system that shares extents: the copy is a clone, nothing is copied.
class CloneWatch : public host::SysOps {
 public:
  int open(const char* p, int f, mode_t m) override {
    if ((f & O_ACCMODE) != O_RDONLY && !(f & O_CREAT)) {
      errno = ETXTBSY;
      return -1;
    }
    return SysOps::open(p, f, m);
  }
  int ioctl(int fd, unsigned long r, void* a) override {
    int rc = SysOps::ioctl(fd, r, a);
    if (r == FICLONE && rc == 0) ++clones;
    return rc;
  }
  ssize_t copy_file_range(int in, off_t* io, int out, off_t* oo, std::size_t n) override {
    ++copies;
    return SysOps::copy_file_range(in, io, out, oo, n);
  }
  int clones = 0, copies = 0;
};

TEST_F(Files, RunningFileIsClonedWhereTheFileSystemSharesExtents) {
  auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
  ::mkdir("xfs", 0755);
  if (::geteuid() != 0 || run("command -v mkfs.xfs") != 0 || run("truncate -s 320M xfs.img") != 0 ||
      run("mkfs.xfs -q xfs.img") != 0 || run("mount -o loop xfs.img xfs") != 0) {
    GTEST_SKIP() << "needs root, loop devices and mkfs.xfs (xfsprogs)";
  }
  write_bytes("xfs/prog", original_);
  ::chmod("xfs/prog", 0750);
  CloneWatch watch;
  int rc;
  {
    host::ScopedSysOps scope(&watch);
    rc = brand("xfs/prog", {{"F", "40"}, {"SERIAL", "S1"}});
  }
  Bytes now = read_bytes("xfs/prog");
  std::vector<std::string> left = dir_entries("xfs");
  if (run("umount xfs") != 0) run("umount -l xfs");
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(same_bytes(now, branded_));
  EXPECT_EQ(watch.clones, 1);
  EXPECT_EQ(watch.copies, 0) << "nothing copied besides the clone";
  EXPECT_EQ(left, std::vector<std::string>{"prog"});
}

// Somebody who may write the file but does not own it cannot give it back its times, so a brand
// that must keep them fails before touching it; a running file's copy is the caller's own and
// takes them.
TEST_F(Files, OwnersTimesFailInPlaceButNotTheCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to brand as another user";
  ::chmod(".", 0777);
  ::chmod("prog", 0666);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    km5brand::Result in_place = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
    if (in_place.value() != -2 || in_place.cause.find("only its owner") == std::string::npos) ::_exit(11);
    if (read_bytes("prog") != original_) ::_exit(12);
    CloneWatch running;
    host::ScopedSysOps scope(&running);
    ::_exit(brand("prog", {{"F", "40"}, {"SERIAL", "S1"}}) == 0 ? 0 : 13);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 wrong result in place, 12 file changed, 13 copy failed";
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
}

// Root keeps another user's times by CAP_FOWNER; without it in its effective set, root is told
// before the file is touched, as any other user is, and keeps its own file's times as the owner.
TEST_F(Files, TimesOfAnotherUsersFileNeedCapFowner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(::chown("prog", 65534, 65534), 0);
  ::chmod("prog", 0666);
  pid_t pid = ::fork();
  if (pid == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0) ::_exit(10);
    data[CAP_FOWNER / 32].effective &= ~(1U << (CAP_FOWNER % 32));
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(10);
    km5brand::Result without = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
    if (without.value() != -2 || without.cause.find("only its owner") == std::string::npos) ::_exit(11);
    if (read_bytes("prog") != original_) ::_exit(12);
    // Its own file's times root keeps as its owner, CAP_FOWNER or not.
    write_bytes("own", original_);
    if (brand("own", {{"F", "40"}, {"SERIAL", "S1"}}) != 0 || read_bytes("own") != branded_) ::_exit(14);
    data[CAP_FOWNER / 32].effective |= 1U << (CAP_FOWNER % 32);
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(10);
    ::_exit(brand("prog", {{"F", "40"}, {"SERIAL", "S1"}}) == 0 ? 0 : 13);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 capset, 11 wrong result, 12 file changed, 13 brand with CAP_FOWNER failed, "
                                       "14 the owner's brand failed";
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
}

// The order after the bytes are written in place: their flush first, then the capability the
// write took (flushed itself), then the times; the journal goes last.
class AfterTheWrite : public host::SysOps {
 public:
  std::vector<std::string> calls;
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    calls.assign(1, "pwrite");
    return SysOps::pwrite(fd, b, n, o);
  }
  int fdatasync(int fd) override { return note("fdatasync"), SysOps::fdatasync(fd); }
  int fsync(int fd) override { return note("fsync"), SysOps::fsync(fd); }
  int fsetxattr(int fd, const char* name, const void* v, std::size_t n, int f) override {
    return note("fsetxattr"), SysOps::fsetxattr(fd, name, v, n, f);
  }
  int futimens(int fd, const struct timespec t[2]) override { return note("futimens"), SysOps::futimens(fd, t); }
  int unlinkat(int dir, const char* name, int flags) override {
    return note("unlinkat"), SysOps::unlinkat(dir, name, flags);
  }

 private:
  void note(const char* call) {
    if (!calls.empty()) calls.push_back(call);
  }
};

TEST_F(Files, InPlaceFlushesThenCapabilityThenTimes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a file capability";
  const unsigned char cap[] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x20, 0x00, 0x00, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0};  // version 2, CAP_NET_RAW permitted
  if (::setxattr("prog", "security.capability", cap, sizeof cap, 0) != 0) {
    GTEST_SKIP() << "cannot set a file capability here";
  }
  AfterTheWrite ops;
  {
    host::ScopedSysOps scope(&ops);
    ASSERT_EQ(brand_prog(), 0);
  }
  const std::vector<std::string> expected = {"pwrite", "fdatasync", "fsetxattr", "fsync", "futimens", "unlinkat"};
  EXPECT_EQ(ops.calls, expected);
  EXPECT_GT(::getxattr("prog", "security.capability", nullptr, 0), 0);
}

// Should the kernel refuse the times after the write although the rule allowed them (a security
// module, say), the write is undone: the old bytes, and no journal left to finish the change.
class TimesRefused : public host::SysOps {
 public:
  int futimens(int, const struct timespec*) override {
    errno = EPERM;
    return -1;
  }
};

TEST_F(Files, TimesRefusedAfterTheWriteUndoIt) {
  TimesRefused refusing;
  km5brand::Result r;
  {
    host::ScopedSysOps scope(&refusing);
    r = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
  }
  EXPECT_EQ(r.value(), -7) << r.cause;
  EXPECT_TRUE(r.file.unchanged) << r.cause;
  EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
  EXPECT_FALSE(std::filesystem::exists(host::journal_path(std::filesystem::absolute("prog").string())));
}

TEST_F(Files, CopyThroughABufferWhereTheKernelCannotCopy) {
  FaultyOps no_copy(FaultyOps::kCount, -1, FaultyOps::kFail, false, true);
  {
    host::ScopedSysOps scope(&no_copy);
    ASSERT_EQ(brand_prog(), 0);
  }
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
  EXPECT_GT(no_copy.calls(FaultyOps::kWrite), 2) << "the copy went through read and write";
}

// A file system that numbers its inodes loosely (one number for every file here) and keeps
// neither a birth time nor a generation: only the change time, the mark, tells a new file from
// the old one. While the brand waits for its lock, a copy is renamed over the name.
class LooseInodes : public host::SysOps {
 public:
  explicit LooseInodes(Bytes replacement) : replacement_(std::move(replacement)) {}
  int fstat(int fd, struct stat* st) override { return loosen(SysOps::fstat(fd, st), st); }
  int fstatat(int dir, const char* name, struct stat* st, int flags) override {
    return loosen(SysOps::fstatat(dir, name, st, flags), st);
  }
  int statx(int dir, const char* name, int flags, unsigned mask, struct statx* out) override {
    int rc = SysOps::statx(dir, name, flags, mask, out);
    if (rc == 0) {
      out->stx_mask &= ~STATX_BTIME;
      if (S_ISREG(out->stx_mode)) out->stx_ino = kIno;
    }
    return rc;
  }
  int ioctl(int fd, unsigned long request, void* arg) override {
    if (request == FS_IOC_GETVERSION) {
      errno = ENOTTY;
      return -1;
    }
    return SysOps::ioctl(fd, request, arg);
  }
  int flock(int fd, int op) override {
    if (!swapped_ && (op & LOCK_EX)) {
      swapped_ = true;
      write_bytes("next", replacement_);
      std::filesystem::rename("next", "prog");
    }
    return SysOps::flock(fd, op);
  }

 private:
  static constexpr ino_t kIno = 4242;
  static int loosen(int rc, struct stat* st) {
    if (rc == 0 && S_ISREG(st->st_mode)) st->st_ino = kIno;
    return rc;
  }
  Bytes replacement_;
  bool swapped_ = false;
};

TEST_F(Files, NewFileOfTheSameInodeNumberIsToldByItsMark) {
  write_bytes("other", original_);
  ASSERT_EQ(brand("other", {{"X", "5"}}), 0);
  const Bytes replacement = read_bytes("other");
  ASSERT_EQ(brand("other", {{"F", "40"}, {"SERIAL", "S1"}}), 0);
  LooseInodes loose(replacement);
  {
    host::ScopedSysOps scope(&loose);
    ASSERT_EQ(brand_prog(), 0);
  }
  EXPECT_EQ(read_bytes("prog"), read_bytes("other")) << "the brand went to the file unlinked";
}

// The calls of a change in place that its safety rests on, in order, each named by what it
// touches; and a fault to plant: the first call of one kind fails with an error.
class Recorded : public host::SysOps {
 public:
  enum Fault { kNone, kFirstWrite, kFirstWriteHalf, kFirstDataSync, kTimes };
  explicit Recorded(Fault fault = kNone) : fault_(fault) {}
  std::vector<std::string> calls;

  int openat(int dir, const char* name, int flags, mode_t mode) override {
    int fd = SysOps::openat(dir, name, flags, mode);
    if ((flags & O_CREAT) && fd >= 0 && is_journal(name)) {
      journal_ = fd;
      dir_ = dir;
      calls.push_back("create journal");
    }
    return fd;
  }
  ssize_t write(int fd, const void* b, std::size_t n) override {
    if (fd == journal_) calls.push_back("write journal");
    return SysOps::write(fd, b, n);
  }
  int fsync(int fd) override {
    calls.push_back(fd == journal_ ? "fsync journal" : fd == dir_ ? "fsync folder" : "fsync");
    return SysOps::fsync(fd);
  }
  int close(int fd) override {
    if (fd == journal_) {
      calls.push_back("close journal");
      journal_ = -1;
    }
    return SysOps::close(fd);
  }
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    calls.push_back("pwrite");
    if (writes_++ == 0 && fault_ == kFirstWrite) return fail(EFBIG);
    if (writes_ == 1 && fault_ == kFirstWriteHalf) return SysOps::pwrite(fd, b, n / 2, o);
    if (writes_ == 2 && fault_ == kFirstWriteHalf) return fail(ENOSPC);
    return SysOps::pwrite(fd, b, n, o);
  }
  int fdatasync(int fd) override {
    calls.push_back("fdatasync");
    if (syncs_++ == 0 && fault_ == kFirstDataSync) return fail(EIO);
    return SysOps::fdatasync(fd);
  }
  int futimens(int fd, const struct timespec t[2]) override {
    calls.push_back("futimens");
    if (fault_ == kTimes) return fail(EPERM);
    return SysOps::futimens(fd, t);
  }
  int unlinkat(int dir, const char* name, int flags) override {
    if (is_journal(name)) calls.push_back("remove journal");
    return SysOps::unlinkat(dir, name, flags);
  }

 private:
  static bool is_journal(const char* name) {
    return std::string(name).find(".km5journal") != std::string::npos;
  }
  static int fail(int error) {
    errno = error;
    return -1;
  }
  Fault fault_;
  int journal_ = -1, dir_ = -1, writes_ = 0, syncs_ = 0;
};

// From the journal's creation to the first write of the file: the journal and then its folder
// are flushed, or a power loss could take the journal and leave the write half done.
TEST_F(Files, JournalAndFolderFlushedBeforeTheFile) {
  Recorded seen;
  {
    host::ScopedSysOps scope(&seen);
    ASSERT_EQ(brand_prog(), 0);
  }
  auto first_write = std::find(seen.calls.begin(), seen.calls.end(), "pwrite");
  const std::vector<std::string> before(seen.calls.begin(), first_write);
  const std::vector<std::string> expected = {"create journal", "write journal", "fsync journal",
                                             "close journal", "fsync folder"};
  EXPECT_EQ(before, expected);
  EXPECT_EQ(read_bytes("prog"), branded_);
}

// A write that failed and was undone (or never began) reports the file unchanged: the journal's
// removal must then be on disk, or a journal coming back after a power loss would finish a
// change reported as failed.
TEST_F(Files, JournalRemovalIsFlushedAfterAnUndoneWrite) {
  const struct {
    const char* what;
    Recorded::Fault fault;
  } cases[] = {
      {"write refused at once", Recorded::kFirstWrite},
      {"write cut short, then refused", Recorded::kFirstWriteHalf},
      {"flush of the new bytes failed", Recorded::kFirstDataSync},
      {"times refused after the write", Recorded::kTimes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    Recorded seen(c.fault);
    km5brand::Result r;
    {
      host::ScopedSysOps scope(&seen);
      r = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
    }
    EXPECT_EQ(r.value(), -7) << r.cause;
    EXPECT_TRUE(r.file.unchanged);
    EXPECT_EQ(read_bytes("prog"), original_);
    auto removal = std::find(seen.calls.begin(), seen.calls.end(), "remove journal");
    ASSERT_NE(removal, seen.calls.end());
    ASSERT_NE(removal + 1, seen.calls.end()) << "nothing after the removal";
    EXPECT_EQ(*(removal + 1), "fsync folder");
  }
}

}  // namespace
