// Copies of set-uid and capability programs, made for --output and for a running program: until
// the rename they carry nothing but their owner's permission, and km5 interrupted at random
// moments (SIGINT, SIGTERM, SIGHUP, SIGKILL) leaves either no privileged file or the finished
// one; the signals that can be caught take the copy with them, and the next write into the
// folder removes what a SIGKILL left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "brander/brand.h"
#include "host/file/sysops.h"
#include "host/file/tempcopy.h"
#include "support.h"
#include "support/fixtures.h"
#include "support/running_file.h"

namespace {

using namespace brander_test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A version 2 file capability: CAP_NET_RAW, effective.
std::string net_raw_capability() {
  vfs_cap_data cap{};
  cap.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
  cap.data[0].permitted = 1u << CAP_NET_RAW;
  return std::string(reinterpret_cast<const char*>(&cap), XATTR_CAPS_SZ_2);
}

bool has_capability(const std::string& path) {
  return ::lgetxattr(path.c_str(), "security.capability", nullptr, 0) > 0;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_copy_name(const std::string& name) { return name.find(".new~") != std::string::npos; }

// The names in the folder that are copies.
std::vector<std::string> copies_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& n : dir_entries(dir)) {
    if (is_copy_name(n)) out.push_back(n);
  }
  return out;
}

// The program, large enough that a copy takes a while, set-uid root with a file capability.
bool make_privileged(const std::string& path, const Bytes& bytes) {
  write_bytes(path, bytes);
  const std::string cap = net_raw_capability();
  return ::chmod(path.c_str(), 04755) == 0 &&
         ::setxattr(path.c_str(), "security.capability", cap.data(), cap.size(), 0) == 0;
}

Bytes padded_program() {
  Bytes b = read_bytes(KM5_EXE);
  b.resize(std::max<std::size_t>(b.size(), 24u << 20), 0);
  return b;
}

pid_t spawn(const std::vector<std::string>& argv, int in = -1) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(in >= 0 ? in : null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A program that runs until its standard input closes (a km5 reading a list of files), so that
// its file cannot be opened for writing.
class Running {
 public:
  explicit Running(const std::string& path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = spawn({path, "brand", "--files-from", "-", "F=1"}, fds[0]);
    ::close(fds[0]);
    hold_ = fds[1];
    // Running once the kernel refuses to open the file for writing.
    for (int i = 0; i < 2000; ++i) {
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 && errno == ETXTBSY) return;
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  ~Running() {
    if (hold_ >= 0) ::close(hold_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait_status(pid_);
    }
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
};

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for set-uid root and capability files";
    program_ = padded_program();
    if (!make_privileged("prog", program_)) GTEST_SKIP() << "cannot set a file capability here";
    // A folder that everybody may write into, as /tmp.
    ::chmod(".", 01777);
  }

  // The bytes the brand gives, from a clean run.
  Bytes finished(const std::vector<std::string>& brand, const std::string& result) {
    EXPECT_EQ(wait_status(spawn(brand)), 0);
    return read_bytes(result);
  }

  testing_support::TempDir dir_;
  Bytes program_;
};

struct Counts {
  int before = 0, after = 0, caught = 0;
};

// Runs rounds of command, each interrupted by signal after a random delay within the command's
// clean time, and checks what each left: check(status) for the file the command writes.
template <class Prepare, class Check>
Counts interrupt_rounds(const std::vector<std::string>& command, int signal, int rounds,
                        Clock::duration clean, Prepare prepare, Check check) {
  std::mt19937 random(static_cast<unsigned>(signal) * 7919u);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(clean).count() * 3 / 2;
  std::uniform_int_distribution<long> delay(0, span > 0 ? span : 1000);
  Counts counts;
  for (int i = 0; i < rounds; ++i) {
    SCOPED_TRACE("signal " + std::to_string(signal) + ", round " + std::to_string(i));
    [[maybe_unused]] auto scope = prepare();
    pid_t pid = spawn(command);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, signal);
    const int status = wait_status(pid);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == signal;
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    if (killed && signal != SIGKILL) ++counts.caught;
    if (signal != SIGKILL) {
      EXPECT_EQ(copies_in("."), std::vector<std::string>{}) << "a caught signal left its copy";
    }
    // Whatever a copy left is its owner's alone.
    for (const std::string& c : copies_in(".")) {
      EXPECT_EQ(mode_of(c) & 07077, 0u) << c;
      EXPECT_FALSE(has_capability(c)) << c;
    }
    check(killed) ? ++counts.after : ++counts.before;
  }
  return counts;
}

TEST_F(Interrupt, OutputLeavesNoPrivilegedCopy) {
  const std::vector<std::string> brand = {KM5_EXE, "brand", "prog", "F=40", "--output", "new"};
  auto t0 = Clock::now();
  const Bytes done = finished(brand, "new");
  const auto clean = Clock::now() - t0;
  ASSERT_EQ(mode_of("new"), 04755u) << "root's own set-uid program, branded by root";
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    auto prepare = [] {
      fs::remove("new");
      return 0;
    };
    // NEW is missing, or the finished program; after a SIGKILL between the rename and the mode,
    // the finished bytes without any privilege.
    auto check = [&](bool killed) {
      if (!fs::exists("new")) return false;
      EXPECT_EQ(read_bytes("new"), done);
      const mode_t mode = mode_of("new");
      EXPECT_TRUE(mode == 04755u || (killed && signal == SIGKILL && (mode & 07077) == 0)) << mode;
      EXPECT_FALSE(has_capability("new"));
      return true;
    };
    Counts c = interrupt_rounds(brand, signal, 12, clean, prepare, check);
    if (signal != SIGKILL) {
      EXPECT_GT(c.caught, 0) << "no round was cut off by signal " << signal;
    }
  }
  // The next brand into the folder removes every copy a killed one left.
  EXPECT_EQ(wait_status(spawn({KM5_EXE, "brand", "prog", "F=41", "--output", "other"})), 0);
  EXPECT_EQ(copies_in("."), std::vector<std::string>{});
  EXPECT_EQ(read_bytes("prog"), program_);
}

TEST_F(Interrupt, RunningProgramIsOldOrFinished) {
  const std::vector<std::string> brand = {KM5_EXE, "brand", "prog", "F=40"};
  Bytes done;
  Clock::duration clean{};
  {
    Running running("prog");
    auto t0 = Clock::now();
    done = finished(brand, "prog");
    clean = Clock::now() - t0;
  }
  ASSERT_NE(done, program_);
  ASSERT_EQ(mode_of("prog"), 04755u);
  ASSERT_TRUE(has_capability("prog"));
  for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
    auto prepare = [&] {
      make_privileged("prog", program_);
      return std::make_unique<Running>("prog");
    };
    auto check = [&](bool killed) {
      const Bytes now = read_bytes("prog");
      const mode_t mode = mode_of("prog");
      if (now == program_) {
        EXPECT_EQ(mode, 04755u);
        EXPECT_TRUE(has_capability("prog"));
        return false;
      }
      EXPECT_EQ(now, done) << "a mix";
      // The mode comes last of the privileges: until it is on, only the owner may run the copy.
      if (mode == 04755u) {
        EXPECT_TRUE(has_capability("prog"));
      } else {
        EXPECT_TRUE(killed && signal == SIGKILL && (mode & 07077) == 0) << mode;
      }
      return true;
    };
    interrupt_rounds(brand, signal, 8, clean, prepare, check);
  }
  EXPECT_EQ(wait_status(spawn(brand)), 0);
  EXPECT_EQ(copies_in("."), std::vector<std::string>{});
}

// What stands under the copy's name at the moment of its rename, seen through the seam.
class AtTheRename : public testing_support::RunningFile {
 public:
  explicit AtTheRename(bool running) : running_(running) {}
  int reopen(int fd, int flags) override {
    return running_ ? RunningFile::reopen(fd, flags) : SysOps::reopen(fd, flags);
  }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    struct stat st {};
    if (SysOps::fstatat(from_dir, from, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      modes.push_back(st.st_mode & 07777);
      char value[64];
      capabilities += ::getxattr((fs::current_path() / from).c_str(), "security.capability", value,
                                 sizeof value) > 0;
    }
    return SysOps::renameat(from_dir, from, to_dir, to);
  }
  std::vector<mode_t> modes;
  int capabilities = 0;

 private:
  bool running_;
};

TEST_F(Interrupt, CopiesCarryOnlyTheOwnersPermissionUntilRenamed) {
  struct Case {
    const char* what;
    bool running;
    const char* output;
    const char* result;
    mode_t mode_after;
    bool capability_after;
  } cases[] = {
      {"running program", true, "", "prog", 04755, true},
      {"output", false, "new", "new", 04755, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(make_privileged("prog", program_));
    AtTheRename seen(c.running);
    km5brand::Result r;
    {
      host::ScopedSysOps scope(&seen);
      r = brand_into("prog", {{"F", "40"}}, c.output);
    }
    ASSERT_TRUE(r.ok()) << r.cause;
    EXPECT_EQ(seen.modes, std::vector<mode_t>{0600});
    EXPECT_EQ(seen.capabilities, 0);
    EXPECT_EQ(mode_of(c.result), c.mode_after);
    EXPECT_EQ(has_capability(c.result), c.capability_after);
  }
}

}  // namespace
