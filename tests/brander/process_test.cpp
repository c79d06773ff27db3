// Brands by real processes meeting on one file: parallel km5 brands with different keywords, a
// brand stopped while it holds the lock, and the file's extended attributes, ACL and capability
// on both ways of writing it (in place, and by a copy when the program is running).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "brander/brand.h"
#include "host/file/sysops.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;
using namespace std::chrono_literals;

int run(const std::vector<std::string>& argv, const std::string& err_file = "/dev/null") {
  return exit_status(start(argv, "/dev/null", err_file));
}

std::string slurp(const std::string& path) {
  Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

std::string show(const std::string& file) {
  exit_status(start({KM5_EXE, "show", file}, "show.out"));
  std::string shown = slurp("show.out");
  std::remove("show.out");
  return shown;
}

bool shows_value(const std::string& shown, const std::string& value) {
  return shown.find("\"" + value + "\"") != std::string::npos;
}

class Processes : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void fresh() {
    write_bytes("prog", read_bytes(KM5_EXE));
    ::chmod("prog", 0755);
  }
  testing_support::TempDir dir_;
};

TEST_F(Processes, ParallelBrandsWithDifferentKeywordsLoseNothing) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"SWAPPATH", "P1"}, {"TEMPPATH", "P2"}, {"LOGFILE", "P3.LOG"}, {"CFGFILE", "P4.CFG"},
      {"EVAR", "P5"},     {"USERID", "P6"},   {"SERIAL", "P7"},      {"K1", "P8"}};
  for (int round = 0; round < 10; ++round) {
    fresh();
    std::vector<pid_t> brands;
    for (const auto& [k, v] : pairs) brands.push_back(start({KM5_EXE, "brand", "--new", "prog", k + "=" + v}));
    for (pid_t pid : brands) EXPECT_EQ(exit_status(pid), 0) << "round " << round;
    std::string shown = show("prog");
    for (const auto& [k, v] : pairs) {
      EXPECT_TRUE(shows_value(shown, v)) << "round " << round << ": " << k << " lost\n" << shown;
    }
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"});
}

// A brand in a child process of this test that stops itself at one step of its write, holding
// the file's lock, until it is told to go on.
class StopAt : public host::SysOps {
 public:
  enum Step { kJournal, kWriteInPlace, kFlush };
  explicit StopAt(Step step) : step_(step) {}
  ssize_t write(int fd, const void* b, std::size_t n) override {
    stop_if(kJournal);
    return SysOps::write(fd, b, n);
  }
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    stop_if(kWriteInPlace);
    return SysOps::pwrite(fd, b, n, o);
  }
  int fdatasync(int fd) override {
    stop_if(kFlush);
    return SysOps::fdatasync(fd);
  }

 private:
  void stop_if(Step step) {
    if (step != step_ || stopped_) return;
    stopped_ = true;
    ::raise(SIGSTOP);
  }
  Step step_;
  bool stopped_ = false;
};

pid_t start_stopped_brand(StopAt::Step step, const std::string& value) {
  pid_t pid = ::fork();
  if (pid == 0) {
    StopAt ops(step);
    host::ScopedSysOps scope(&ops);
    ::_exit(brand("prog", {{"SWAPPATH", value}}) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return -1;
  return pid;
}

TEST_F(Processes, StoppedLockHolderFailsOthersCleanly) {
  Bytes before = read_bytes("prog");
  pid_t stopped = start_stopped_brand(StopAt::kWriteInPlace, "A");
  ASSERT_GT(stopped, 0);
  auto t0 = std::chrono::steady_clock::now();
  int status = run({KM5_EXE, "brand", "prog", "TEMPPATH=B"}, "brand.err");
  auto waited = std::chrono::steady_clock::now() - t0;
  std::string err = slurp("brand.err");
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("another process is branding it"), std::string::npos) << err;
  // Bounded: km5 brand waits once, for the lock it reads the identifier and brands under.
  EXPECT_GE(waited, 4s);
  EXPECT_LT(waited, 12s);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), before)) << "the waiting brand wrote nothing";

  ::kill(stopped, SIGCONT);
  EXPECT_EQ(exit_status(stopped), 0);
  EXPECT_EQ(run({KM5_EXE, "brand", "prog", "TEMPPATH=B"}), 0);
  std::string shown = show("prog");
  EXPECT_TRUE(shows_value(shown, "A") && shows_value(shown, "B")) << shown;
}

// A lock let go between 5 and 10 s: a km5 brand that read the identifier in a wait of its own
// would lose that wait, then brand with no identifier and report a wrong one.
TEST_F(Processes, KmBrandWaitsOnceForALockAndSaysItWasHeld) {
  Bytes before = read_bytes("prog");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    int fd = ::open("prog", O_RDONLY);
    bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    static_cast<void>(::write(ready[1], &locked, 1));
    std::this_thread::sleep_for(6500ms);
    ::_exit(0);
  }
  ::close(ready[1]);
  bool locked = false;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ::close(ready[0]);
  ASSERT_TRUE(locked);
  auto t0 = std::chrono::steady_clock::now();
  int status = run({KM5_EXE, "brand", "prog", "TEMPPATH=B"}, "brand.err");
  auto waited = std::chrono::steady_clock::now() - t0;
  ::kill(holder, SIGKILL);
  exit_status(holder);
  std::string err = slurp("brand.err");
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("another process is branding it"), std::string::npos) << err;
  EXPECT_LT(waited, 6s);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), before));
}

TEST_F(Processes, WaiterGoesOnWhenTheStoppedOneResumes) {
  for (auto step : {StopAt::kJournal, StopAt::kWriteInPlace, StopAt::kFlush}) {
    fresh();
    pid_t stopped = start_stopped_brand(step, "A");
    ASSERT_GT(stopped, 0);
    pid_t waiting = start({KM5_EXE, "brand", "prog", "TEMPPATH=B"});
    std::this_thread::sleep_for(300ms);
    int status = 0;
    EXPECT_EQ(::waitpid(waiting, &status, WNOHANG), 0) << "step " << step << ": did not wait";
    ::kill(stopped, SIGCONT);
    EXPECT_EQ(exit_status(stopped), 0) << "step " << step;
    EXPECT_EQ(exit_status(waiting), 0) << "step " << step;
    std::string shown = show("prog");
    EXPECT_TRUE(shows_value(shown, "A") && shows_value(shown, "B")) << "step " << step << "\n" << shown;
  }
}

bool have(const char* tool) {
  return run({"sh", "-c", std::string("command -v ") + tool}) == 0;
}

// Every extended attribute of a file, name to value.
std::map<std::string, std::string> attributes(const std::string& path) {
  std::map<std::string, std::string> out;
  std::vector<char> names(65536);
  ssize_t n = ::listxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    std::vector<char> value(65536);
    ssize_t v = ::getxattr(path.c_str(), names.data() + at, value.data(), value.size());
    out[names.data() + at] = std::string(value.data(), v > 0 ? static_cast<std::size_t>(v) : 0);
  }
  return out;
}

TEST_F(Processes, XattrsAclAndCapsSurviveBothWays) {
  if (!have("setfattr") || !have("setfacl") || !have("setcap") || ::geteuid() != 0) {
    GTEST_SKIP() << "needs root and setfattr, setfacl, setcap (attr, acl, libcap2-bin)";
  }
  write_bytes("direva.exe", read_bytes(SELFBRAND_EXE));
  struct Way {
    const char* file;
    std::vector<std::string> brand;
    bool copied;  // a running program is replaced by a copy
  } ways[] = {{"prog", {KM5_EXE, "brand", "prog", "F=40"}, false},
              {"direva.exe", {"./direva.exe", "brand", "direva.exe", "42"}, true}};
  for (const Way& w : ways) {
    ASSERT_EQ(::chown(w.file, 65534, 65534), 0);
    ASSERT_EQ(::chmod(w.file, 0750), 0);
    ASSERT_EQ(run({"setfattr", "-n", "user.note", "-v", "kept", w.file}), 0);
    ASSERT_EQ(run({"setfacl", "-m", "u:nobody:---,g:root:r-x", w.file}), 0);  // nobody may not read it
    ASSERT_EQ(run({"setcap", "cap_net_bind_service+ep", w.file}), 0);
    auto before = attributes(w.file);
    ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
    ASSERT_EQ(before.count("security.capability"), 1u);
    struct stat st0, st1;
    ::stat(w.file, &st0);
    EXPECT_EQ(run(w.brand), 0) << w.file;
    ::stat(w.file, &st1);
    EXPECT_EQ(st1.st_ino != st0.st_ino, w.copied) << w.file;
    EXPECT_EQ(attributes(w.file), before) << w.file;
    EXPECT_EQ(st1.st_mode, st0.st_mode) << w.file;
    EXPECT_EQ(st1.st_uid, 65534u) << w.file;
    EXPECT_EQ(st1.st_gid, 65534u) << w.file;
  }
  EXPECT_EQ(dir_entries("."), (std::vector<std::string>{"direva.exe", "prog"}));
}

// Copies left by killed brands can fill a disk; every later brand removes them before it writes
// anything, in place (its journal needs room) or by a copy (which needs room for the file).
TEST_F(Processes, DeadCopiesFillingTheDiskGoFirst) {
  ::mkdir("small", 0755);
  // Room for the program and one copy of it, not for the copies killed brands left.
  const Bytes program = read_bytes(SELFBRAND_EXE);
  const std::string size = "size=" + std::to_string(2 * (program.size() >> 20) + 3) + "m";
  if (::geteuid() != 0 || run({"mount", "-t", "tmpfs", "-o", size, "tmpfs", "small"}) != 0) {
    GTEST_SKIP() << "needs root to mount a small file system";
  }
  write_bytes("small/direva.exe", program);
  ::chmod("small/direva.exe", 0755);
  auto fill_with_dead_copies = [] {
    std::vector<char> chunk(1 << 20, 'x');
    for (int n = 0;; ++n) {
      std::string name = "small/.direva.exe.new~99999999-" + std::to_string(n);
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) return;
      bool full = false;
      for (int i = 0; i < 4 && !full; ++i) full = ::write(fd, chunk.data(), chunk.size()) <= 0;
      ::close(fd);
      if (full) break;
    }
    // The last bytes too, so that not even a journal fits.
    int fd = ::open("small/.direva.exe.new~99999999-999999", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    while (fd >= 0 && ::write(fd, "x", 1) == 1) {
    }
    if (fd >= 0) ::close(fd);
  };
  struct Way {
    std::vector<std::string> brand;
    std::string value;
  } ways[] = {{{KM5_EXE, "brand", "small/direva.exe", "F=7"}, "7"},
              {{"small/direva.exe", "brand", "small/direva.exe", "42"}, "42"}};  // running: a copy
  for (const Way& w : ways) {
    fill_with_dead_copies();
    EXPECT_EQ(exit_status(start(w.brand, "brand.out")), 0) << w.brand[0];
    std::string said = slurp("brand.out");
    std::remove("brand.out");
    EXPECT_EQ(said.find("KM_BRAND=-"), std::string::npos) << said;
    EXPECT_EQ(dir_entries("small"), std::vector<std::string>{"direva.exe"}) << w.brand[0];
    EXPECT_TRUE(shows_value(show("small/direva.exe"), w.value)) << w.brand[0];
  }
  if (run({"umount", "small"}) != 0) run({"umount", "-l", "small"});
}

}  // namespace
