// A second, unprivileged user who controls the folder in which root brands and shows a file:
// names swapped for links into another file system and for FIFOs while root works, journals
// planted by the file's owner and by others, a journal left for a file whose inode number a new
// file took, set-id and capability files, and resource limits. Whatever the other user does,
// nothing but the locked file is written, no privilege is lent, and no change nobody reported is
// applied. Real users (nobody, and root's own processes), real processes and real file systems
// (tmpfs, an ext4 image).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "brander/brand.h"
#include "host/file/journal.h"
#include "host/file/replace.h"
#include "host/file/sysops.h"
#include "host/file/tempcopy.h"
#include "support.h"
#include "support/fixtures.h"
#include "support/running_file.h"

namespace {

using namespace brander_test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534, kDaemon = 1;
constexpr gid_t kNogroup = 65534, kSpareGroup = 4242;

int shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// Runs fn in a child process as user uid (with gid and the supplementary groups given) and
// gives its exit code; 100 when the identity cannot be taken.
int as_user(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<int()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
      ::_exit(100);
    }
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A version 2 file capability: CAP_NET_RAW, effective.
std::string net_raw_capability() {
  vfs_cap_data cap {};
  cap.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
  cap.data[0].permitted = 1u << CAP_NET_RAW;
  return std::string(reinterpret_cast<const char*>(&cap), XATTR_CAPS_SZ_2);
}

bool has_capability(const std::string& path) {
  return ::getxattr(path.c_str(), "security.capability", nullptr, 0) > 0;
}

// A tmpfs mounted for the scope's lifetime.
class Tmpfs {
 public:
  explicit Tmpfs(const std::string& at) : at_(at) {
    fs::create_directories(at);
    ok_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "mode=0755,size=64m") == 0;
  }
  ~Tmpfs() {
    if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  std::string at_;
  bool ok_ = false;
};

// A running program, counting what its brand creates and flushes.
class Busy : public testing_support::RunningFile {
 public:
  int openat(int dir, const char* name, int flags, mode_t mode) override {
    if (flags & O_CREAT) ++created;
    return SysOps::openat(dir, name, flags, mode);
  }
  int fsync(int fd) override {
    ++flushes;
    return SysOps::fsync(fd);
  }
  int created = 0, flushes = 0;
};

// Counts what a reader should not need: the file opened for writing, the exclusive lock.
class WriteOpens : public host::SysOps {
 public:
  int reopen(int fd, int flags) override {
    if ((flags & O_ACCMODE) != O_RDONLY) ++writes;
    return SysOps::reopen(fd, flags);
  }
  int flock(int fd, int op) override {
    if (op & LOCK_EX) ++exclusive;
    return SysOps::flock(fd, op);
  }
  int writes = 0, exclusive = 0;
};

class Attacks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, and another user to attack it";
    original_ = read_bytes(KM5_EXE);
    // The bytes a brand of F=40 leaves, from a scratch copy.
    write_bytes("scratch", original_);
    ASSERT_EQ(brand("scratch", {{"F", "40"}}), 0);
    branded_ = read_bytes("scratch");
    fs::remove("scratch");
    auto first = std::mismatch(original_.begin(), original_.end(), branded_.begin()).first;
    auto last = std::mismatch(original_.rbegin(), original_.rend(), branded_.rbegin()).first;
    from_ = static_cast<std::size_t>(first - original_.begin());
    to_ = original_.size() - static_cast<std::size_t>(last - original_.rbegin());
  }

  // The journal a brand of path from original_ to branded_ writes, for the file as it is now.
  host::JournalRecord record(const std::string& path) const {
    host::JournalRecord r;
    r.file = file_identity(path);
    struct stat st {};
    ::stat(path.c_str(), &st);
    r.mode = st.st_mode & 07777;
    r.offset = from_;
    r.old_bytes.assign(original_.begin() + from_, original_.begin() + to_);
    r.new_bytes.assign(branded_.begin() + from_, branded_.begin() + to_);
    return r;
  }
  static void plant(const std::string& journal, const std::string& bytes, mode_t mode) {
    int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << journal;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fchmod(fd, mode);
    ::close(fd);
  }
  static std::string journal_of(const std::string& path) {
    return host::journal_path(fs::absolute(path).string());
  }
  static int show(const std::string& path) {
    km5brand::StoredBlock block;
    return km5brand::read_stored(path, block).value();
  }

  testing_support::TempDir dir_;
  Bytes original_, branded_;
  std::size_t from_ = 0, to_ = 0;
};

// The name in a shared folder swapped, again and again while root brands and shows it, between
// the owner's file, a symbolic link to a root-only file on another file system (of the same
// inode number where tmpfs gives it), and a FIFO. The file on the other file system never
// changes, and no command waits on the FIFO.
TEST_F(Attacks, SwappedNameNeverLeadsAWriteElsewhereNorAWait) {
  ::chmod(".", 0755);
  Tmpfs shared_fs("a"), victim_fs("b");
  if (!shared_fs.ok() || !victim_fs.ok()) GTEST_SKIP() << "cannot mount tmpfs";
  ::chmod("a", 01777);
  write_bytes("b/victim", original_);
  ::chmod("b/victim", 0700);
  ASSERT_EQ(as_user(kNobody, kNogroup, {}, [&] {
              write_bytes("a/real", original_);
              ::chmod("a/real", 0755);
              return ::mkfifo("a/fifo", 0644) == 0 && ::link("a/real", "a/prog") == 0 ? 0 : 1;
            }),
            0);
  const std::string victim = fs::absolute("b/victim").string();
  pid_t attacker = ::fork();
  if (attacker == 0) {
    if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    for (unsigned n = 0;; ++n) {
      ::unlink("a/next");
      switch (n % 3) {
        case 0: ::symlink(victim.c_str(), "a/next"); break;
        case 1: ::link("a/fifo", "a/next"); break;
        default: ::link("a/real", "a/next"); break;
      }
      ::rename("a/next", "a/prog");
    }
  }
  int refused = 0, done = 0;
  auto slowest = Clock::duration::zero();
  for (int round = 0; round < 400; ++round) {
    auto t0 = Clock::now();
    int rc = round % 2 ? show("a/prog")
                       : brand("a/prog", {{"F", round % 4 ? "40" : "41"}}, "DIREVA", false);
    slowest = std::max(slowest, Clock::now() - t0);
    (rc == 0 ? done : refused)++;
  }
  ::kill(attacker, SIGKILL);
  ::waitpid(attacker, nullptr, 0);
  EXPECT_TRUE(same_bytes(read_bytes("b/victim"), original_))
      << "a write went through the swapped name";
  EXPECT_EQ(dir_entries("b"), std::vector<std::string>{"victim"});
  EXPECT_LT(slowest, std::chrono::seconds(2)) << "a command waited on the FIFO";
  EXPECT_GT(done, 0);
  EXPECT_GT(refused, 0) << "the race never hit";
  Bytes real = read_bytes("a/real");
  EXPECT_TRUE(real == original_ || marker_offsets(real) == marker_offsets(original_));
}

// The folder above the file swapped, again and again, for a link into root's own folder while
// root brands the file there by a copy (as a running program is) and in place: neither the copy
// nor its rename nor a journal ever lands in root's folder, and root's file never changes.
TEST_F(Attacks, SwappedFolderNeverTakesACopyOrAJournalElsewhere) {
  ::chmod(".", 0755);
  fs::create_directory("shared");
  ::chmod("shared", 01777);
  fs::create_directory("root-only");
  write_bytes("root-only/prog", original_);
  const std::string root_only = fs::absolute("root-only").string();
  ASSERT_EQ(as_user(kNobody, kNogroup, {}, [&] {
              if (::mkdir("shared/d", 0755) != 0) return 1;
              write_bytes("shared/d/prog", original_);
              return ::chmod("shared/d/prog", 0777);
            }),
            0);
  pid_t attacker = ::fork();
  if (attacker == 0) {
    if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    for (;;) {
      ::rename("shared/d", "shared/hold");
      ::symlink(root_only.c_str(), "shared/d");
      ::unlink("shared/d");
      ::rename("shared/hold", "shared/d");
    }
  }
  int done = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    Busy busy;
    std::optional<host::ScopedSysOps> running;
    if (round % 2) running.emplace(&busy);
    int rc = brand("shared/d/prog", {{"F", round % 4 < 2 ? "40" : "41"}}, "DIREVA", false);
    (rc == 0 ? done : refused)++;
  }
  ::kill(attacker, SIGKILL);
  ::waitpid(attacker, nullptr, 0);
  EXPECT_TRUE(same_bytes(read_bytes("root-only/prog"), original_))
      << "a brand went through the swapped folder";
  EXPECT_EQ(dir_entries("root-only"), std::vector<std::string>{"prog"});
  EXPECT_GT(done, 0);
  EXPECT_GT(refused, 0) << "the race never hit";
}

// A journal planted beside a file that was since replaced by a new file of the same inode number
// (ext4 gives a freed number to the next file) describes another file: it is left alone.
TEST_F(Attacks, JournalOfAReusedInodeIsLeftAlone) {
  fs::create_directory("ext4");
  if (shell("command -v mkfs.ext4") != 0 || shell("truncate -s 48M ext4.img") != 0 ||
      shell("mkfs.ext4 -q -F ext4.img") != 0 || shell("mount -o loop ext4.img ext4") != 0) {
    GTEST_SKIP() << "needs mkfs.ext4 and loop devices";
  }
  write_bytes("ext4/prog", original_);
  const std::string journal = journal_of("ext4/prog");
  plant(journal, host::encode_journal(record("ext4/prog")), 0644);
  const ino_t old_ino = fs::status("ext4/prog").type() == fs::file_type::regular
                            ? file_identity("ext4/prog").ino
                            : 0;
  fs::remove("ext4/prog");
  write_bytes("ext4/new", original_);
  fs::rename("ext4/new", "ext4/prog");
  const bool reused = file_identity("ext4/prog").ino == old_ino;
  int shown = show("ext4/prog");
  km5brand::Result branded = brand_result("ext4/prog", {{"X", "1"}});
  Bytes now = read_bytes("ext4/prog");
  bool journal_left = fs::exists(journal);
  if (shell("umount ext4") != 0) shell("umount -l ext4");
  if (!reused) GTEST_SKIP() << "the file system gave the new file another inode number";
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(same_bytes(now, original_))
      << "the journal of the old file was applied to the new one";
  EXPECT_TRUE(journal_left);
  EXPECT_EQ(branded.value(), -2);
  EXPECT_NE(branded.cause.find("left alone"), std::string::npos) << branded.cause;
}

// Who wrote a journal, who may write it, and who finishes it: a table of journals beside a file
// of nobody's in a shared folder, each finished (or not) by root and by the owner.
TEST_F(Attacks, JournalAppliedOnlyFromATrustedWriter) {
  ::chmod(".", 01777);
  struct Case {
    const char* what;
    uid_t writer;
    mode_t mode;
    bool linked;  // planted as a second link of a journal
    bool applied;
    bool torn = false;  // cut short, as if its writer was killed while writing it
  };
  const Case cases[] = {
      {"root's journal", 0, 0644, false, true},
      {"the owner's journal", kNobody, 0644, false, true},
      {"the owner's journal, group-writable", kNobody, 0664, false, false},
      {"the owner's journal, writable by all", kNobody, 0646, false, false},
      {"a third user's journal", kDaemon, 0644, false, false},
      {"a third user's file under the journal's name, not a journal", kDaemon, 0644, false, false,
       true},
      {"root's journal under a second name", 0, 0644, true, false},
  };
  for (bool by_owner : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (by_owner ? ", shown by the owner" : ", shown by root");
      fs::remove_all("prog");
      write_bytes("prog", original_);
      ::chown("prog", kNobody, kNogroup);
      ::chmod("prog", 0755);
      const std::string journal = journal_of("prog");
      fs::remove(journal);
      const std::string bytes = host::encode_journal(record("prog"));
      plant(journal, c.torn ? bytes.substr(0, 40) : bytes, c.mode);
      ::chown(journal.c_str(), c.writer, c.writer == 0 ? 0 : kNogroup);
      ::chmod(journal.c_str(), c.mode);
      if (c.linked) ::link(journal.c_str(), "kept");
      int rc = by_owner ? as_user(kNobody, kNogroup, {}, [] { return -show("prog"); }) : -show("prog");
      EXPECT_EQ(rc, 0) << what;
      EXPECT_TRUE(same_bytes(read_bytes("prog"), c.applied ? branded_ : original_)) << what;
      // In the sticky folder the owner cannot remove root's journal: the next command by root
      // finds its bytes in the file and removes it.
      const bool stays = !c.applied || (by_owner && c.writer != kNobody);
      EXPECT_EQ(fs::exists(journal), stays) << what << " (" << rc << ")";
      if (!c.applied) {
        // A reader told of the journal it leaves alone, and under its shared lock only.
        WriteOpens opens;
        host::ScopedSysOps scope(&opens);
        auto file = host::ReplaceableFile::open("prog", host::ReplaceableFile::Access::kRead);
        ASSERT_TRUE(file.ok()) << what;
        EXPECT_FALSE(file.journal_left_alone().ok()) << what;
        EXPECT_EQ(opens.writes, 0) << what << ": opened for writing";
        EXPECT_EQ(opens.exclusive, 0) << what << ": locked exclusively";
      }
      fs::remove(journal);
      fs::remove("kept");
    }
  }
}

// A reader that may not write the file sees the change a trusted journal describes, under its
// shared lock, without opening the file for writing; the journal stays for one who may.
TEST_F(Attacks, ReadOnlyReaderSeesTheJournalsChange) {
  ::chmod(".", 0755);
  write_bytes("prog", original_);
  ::chown("prog", kNobody, kNogroup);
  ::chmod("prog", 0644);
  const std::string journal = journal_of("prog");
  plant(journal, host::encode_journal(record("prog")), 0644);
  int rc = as_user(kDaemon, kNogroup, {}, [this] {
    WriteOpens opens;
    host::ScopedSysOps scope(&opens);
    auto file = host::ReplaceableFile::open("prog", host::ReplaceableFile::Access::kRead);
    Bytes seen(to_ - from_);
    if (!file.ok() || !file.read_exact(from_, seen.data(), seen.size())) return 1;
    if (!std::equal(seen.begin(), seen.end(), branded_.begin() + from_)) return 2;
    return opens.writes == 0 && opens.exclusive == 0 ? 0 : 3;
  });
  EXPECT_EQ(rc, 0) << "1: not read; 2: the old bytes; 3: opened for writing or locked exclusively";
  EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_EQ(show("prog"), 0);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_)) << "root, who may write, finishes it";
  EXPECT_FALSE(fs::exists(journal));
}

// The owner's journal finished by root writes the owner's bytes (the owner could write them),
// but keeps only what the owner could have kept: the set-user-id bit, not the set-group-id bit of
// a group it is not in, never a file capability. Root's own journal, from a brand killed between
// the write and putting the capability back, brings the recorded capability back.
TEST_F(Attacks, FinishedJournalKeepsOnlyWritersRights) {
  struct Case {
    const char* what;
    uid_t writer;
    mode_t mode;
    bool capability;     // the file has one before the write (and the journal records it)
    bool lost_already;   // the killed brand had written, so the capability is gone
    mode_t mode_after;
    bool capability_after;
    mode_t claimed = 0;  // the mode the journal records, when it is not the file's
  };
  const Case cases[] = {
      {"owner's journal, set-gid file with a capability", kNobody, 02755, true, false, 0755, false},
      {"owner's journal, set-uid file", kNobody, 04755, false, false, 04755, false},
      {"root's journal, capability lost by the kill", 0, 02755, true, true, 02755, true},
      {"owner's journal claiming a set-uid bit the file never had", kNobody, 02755, false, false,
       0755, false, 04755},
      {"owner's journal claiming set-id bits on a plain file", kNobody, 0755, false, false, 0755,
       false, 06755},
  };
  for (const Case& c : cases) {
    fs::remove("prog");
    write_bytes("prog", original_);
    ::chown("prog", kNobody, 0);
    ::chmod("prog", c.mode);
    const std::string cap = net_raw_capability();
    if (c.capability && ::setxattr("prog", "security.capability", cap.data(), cap.size(), 0) != 0) {
      GTEST_SKIP() << "cannot set a file capability here";
    }
    host::JournalRecord r = record("prog");
    r.mode = c.claimed ? c.claimed : c.mode;
    if (c.capability) r.capability = cap;
    if (c.lost_already) ::removexattr("prog", "security.capability");
    r.file = file_identity("prog");
    const std::string journal = journal_of("prog");
    fs::remove(journal);
    plant(journal, host::encode_journal(r), 0644);
    ::chown(journal.c_str(), c.writer, 0);
    EXPECT_EQ(show("prog"), 0) << c.what;
    EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_)) << c.what;
    EXPECT_EQ(fs::status("prog").permissions(), static_cast<fs::perms>(c.mode_after)) << c.what;
    EXPECT_EQ(has_capability("prog"), c.capability_after) << c.what;
    EXPECT_FALSE(fs::exists(journal)) << c.what;
  }
}

// Runs km5 with args under a file-size limit, standard output to out.txt (which the limit
// holds to its size), standard error into err (a pipe, which it does not); gives its wait status.
int km5_limited(rlim_t bytes, std::vector<const char*> args, std::string& err) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(out, 1);
    ::dup2(pipe_fds[1], 2);
    args.insert(args.begin(), KM5_EXE);
    args.push_back(nullptr);
    ::execv(KM5_EXE, const_cast<char* const*>(args.data()));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  err.clear();
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Under a file-size limit below the block a write in place fails with EFBIG instead of killing
// km5 with SIGXFSZ: code 7, the journal removed, the file unchanged, and the next show does not
// finish the failed brand. A limit of 0 fails the journal itself; 8192 lets the journal through
// and fails the write in place.
TEST_F(Attacks, OverFileSizeLimitFailsAndStaysUndone) {
  for (rlim_t limit : {rlim_t{0}, rlim_t{8192}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    write_bytes("prog", original_);
    ::chmod("prog", 0755);
    ASSERT_GT(from_, 8192u) << "the block lies beyond the limit tried";
    std::string err;
    int status = km5_limited(limit, {"brand", "prog", "F=41"}, err);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_NE(err.find("the file is unchanged"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(journal_of("prog")));
    EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
    EXPECT_EQ(show("prog"), 0);
    EXPECT_TRUE(same_bytes(read_bytes("prog"), original_))
        << "the next command completed a brand reported failed";
  }
}

// km5's own output over the limit is a write error like any other, not a silent death.
TEST_F(Attacks, OutputOverTheFileSizeLimitIsReported) {
  write_bytes("prog", original_);
  std::string err;
  int status = km5_limited(0, {"show", "prog"}, err);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 74);
  EXPECT_NE(err.find("km5: cannot write to standard output: File too large"), std::string::npos)
      << err;
}

// The copy of a running program over the file-size limit fails the same way, and leaves no copy.
TEST_F(Attacks, CopyOverTheFileSizeLimitFailsCleanly) {
  write_bytes("prog", original_);
  int rc = as_user(0, 0, {0}, [] {
    struct rlimit limit = {8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Busy busy;
    host::ScopedSysOps scope(&busy);
    km5brand::Result r = brand_result("prog", {{"F", "41"}});
    return r.value() == -7 && r.cause.find("file-size limit") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(rc, 0) << "1: not -7 with the limit named; above 128: killed by a signal";
  EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
  EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"});
}

// A library brand in a process that leaves SIGXFSZ at its default, under a file-size limit of 0:
// each way of writing holds the signal off itself and fails with -7, and gives the signal back.
TEST_F(Attacks, BrandOverFileSizeLimitGivesMinusSeven) {
  const struct {
    const char* what;
    bool running;
    const char* output;
  } cases[] = {{"in place", false, ""}, {"running program", true, ""}, {"output", false, "new"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes("prog", original_);
    int rc = as_user(0, 0, {0}, [&] {
      ::signal(SIGXFSZ, SIG_DFL);
      struct rlimit limit = {0, 0};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      Busy busy;
      host::SysOps plain;
      host::ScopedSysOps scope(c.running ? &busy : &plain);
      if (brand_into("prog", {{"F", "41"}}, c.output).value() != -7) return 1;
      struct sigaction now {};
      ::sigaction(SIGXFSZ, nullptr, &now);
      return now.sa_handler == SIG_DFL ? 0 : 2;
    });
    EXPECT_EQ(rc, 0) << "1: not -7; 2: the signal not given back; 153: killed by SIGXFSZ";
    EXPECT_EQ(read_bytes("prog"), original_);
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"});
  }
}

// Copies that killed processes left are removed only when they are the caller's, root's or the
// file's owner's, of one link and writable by nobody else, and their process is gone; a process
// that kill(2) may not signal (another user's, for an unprivileged caller) is there.
TEST_F(Attacks, StaleCopiesGoOnlyWhenOursAndWriterGone) {
  ::chmod(".", 01777);
  const std::string prefix = host::replacement_prefix("prog");
  const std::string dead = "99999999", init = "1";
  struct Case {
    const char* what;
    std::string pid;
    uid_t owner;
    mode_t mode;
    bool linked;
    uid_t caller;
    bool removed;
  } cases[] = {
      {"root's, dead", dead, 0, 0600, false, 0, true},
      {"nobody's, dead, by nobody", dead, kNobody, 0600, false, kNobody, true},
      {"nobody's, init's number, by nobody", init, kNobody, 0600, false, kNobody, false},
      {"another user's, dead, by root", dead, kDaemon, 0600, false, 0, false},
      {"root's, dead, writable by all", dead, 0, 0666, false, 0, false},
      {"root's, dead, a second link", dead, 0, 0600, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes("prog", original_);
    ::chown("prog", c.caller, c.caller == 0 ? 0 : kNogroup);
    const std::string copy = prefix + c.pid + "-7";
    write_bytes(copy, {1, 2, 3});
    ::chown(copy.c_str(), c.owner, 0);
    ::chmod(copy.c_str(), c.mode);
    if (c.linked) fs::create_hard_link(copy, "kept-link");
    int rc = as_user(c.caller, c.caller == 0 ? 0 : kNogroup, {}, [] {
      Busy busy;  // a change by a copy, which sweeps the folder first
      host::ScopedSysOps scope(&busy);
      return brand_result("prog", {{"F", "40"}}, "DIREVA", false).ok() ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(fs::exists(copy), !c.removed);
    fs::remove(copy);
    fs::remove("kept-link");
  }
}

// A brand into a new file is the caller's: root branding another user's set-id program gets a
// copy of that user's bytes without the set-id bits; its own keeps them.
TEST_F(Attacks, OutputOfAnotherUsersSetIdProgramHasNoSetIdBit) {
  struct Case {
    uid_t owner;
    mode_t mode, copy_mode;
  } cases[] = {
      {kNobody, 04755, 0755},
      {kNobody, 02755, 0755},
      {kNobody, 06755, 0755},
      {0, 06755, 06755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.mode));
    write_bytes("prog", original_);
    ::chown("prog", c.owner, c.owner == 0 ? 0 : kNogroup);
    ::chmod("prog", c.mode);
    fs::remove("copy");
    ASSERT_EQ(std::system((std::string(KM5_EXE) + " brand prog F=40 -o copy >/dev/null").c_str()),
              0);
    struct stat st {};
    ASSERT_EQ(::stat("copy", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy_mode);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(read_bytes("copy"), branded_);
  }
}

// "chmod u+w" is advised only to a caller who could give the file write permission: its owner
// or root, and not on a file system of the kernel's own.
TEST_F(Attacks, ReadOnlyAdviceOnlyWhereTheCallerCouldTakeIt) {
  ::chmod(".", 0755);
  write_bytes("mine", original_);
  ::chmod("mine", 0444);
  write_bytes("roots", original_);
  ::chmod("roots", 0644);
  write_bytes("nobodys", original_);
  ::chown("nobodys", kNobody, kNogroup);
  ::chmod("nobodys", 0444);
  struct Case {
    const char* file;
    uid_t caller;
    bool advised;
  } cases[] = {
      {"mine", 0, true},     {"/proc/self/status", 0, false},
      {"roots", kNobody, false}, {"nobodys", kNobody, true},
  };
  for (const Case& c : cases) {
    int rc = as_user(c.caller, c.caller == 0 ? 0 : kNogroup, {}, [&] {
      km5brand::Result r = brand_result(c.file, {{"F", "41"}});
      if (r.value() != -2) return 2;
      return (r.cause.find("chmod u+w") != std::string::npos) == c.advised ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << c.file << " as " << c.caller << " (2: not -2; 1: advice wrong)";
  }
  EXPECT_TRUE(same_bytes(read_bytes("roots"), original_));
}

// With every descriptor but a few in use, a brand fails or succeeds, and never speaks of a
// journal that does not exist.
TEST_F(Attacks, TooManyOpenFilesInventsNoJournal) {
  for (int spare = 0; spare < 8; ++spare) {
    write_bytes("prog", original_);
    int rc = as_user(0, 0, {0}, [&] {
      std::vector<int> held;
      for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
      for (int i = 0; i < spare && !held.empty(); ++i) {
        ::close(held.back());
        held.pop_back();
      }
      km5brand::Result r = brand_result("prog", {{"F", "40"}});
      // Creating one may fail for want of a descriptor; reading one that is not there may not.
      if (r.cause.find("read the journal") != std::string::npos ||
          r.cause.find(".km5journal") != std::string::npos) {
        std::fprintf(stderr, "%s\n", r.cause.c_str());
        return 1;
      }
      return r.ok() ? 0 : 2;
    });
    EXPECT_TRUE(rc == 0 || rc == 2) << spare << " spare descriptors gave " << rc;
    Bytes now = read_bytes("prog");
    EXPECT_TRUE(now == original_ || now == branded_) << spare;
    EXPECT_FALSE(fs::exists(journal_of("prog"))) << spare;
  }
}

// The copy of a running program, by a user who may write it but not own it: the copy keeps
// the file's group where the user belongs to it, and the brand says that the owner changed.
TEST_F(Attacks, RunningCopyKeepsGroupAndTellsOwner) {
  ::chmod(".", 0777);
  for (bool member : {true, false}) {
    write_bytes("prog", original_);
    ::chown("prog", kDaemon, kSpareGroup);
    ::chmod("prog", 0777);
    std::vector<gid_t> groups = member ? std::vector<gid_t>{kSpareGroup} : std::vector<gid_t>{};
    int rc = as_user(kNobody, kNogroup, groups, [] {
      Busy busy;
      host::ScopedSysOps scope(&busy);
      km5brand::Result r = brand_result("prog", {{"F", "40"}}, "DIREVA", false);
      if (!r.ok()) return 1;
      if (r.note.find("owned by you") == std::string::npos) return 2;
      return busy.created == 1 ? 0 : 3;  // the copy, and no journal
    });
    EXPECT_EQ(rc, 0) << (member ? "member" : "not a member")
                     << ": 1 failed, 2 no word of the owner, 3 a journal was written";
    struct stat st {};
    ::stat("prog", &st);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, member ? kSpareGroup : kNogroup);
    EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
  }
}

TEST_F(Attacks, RunningProgramIsKnownBeforeAnyJournalIsWritten) {
  write_bytes("prog", original_);
  Busy busy;
  {
    host::ScopedSysOps scope(&busy);
    ASSERT_EQ(brand("prog", {{"F", "40"}}), 0);
  }
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
  EXPECT_EQ(busy.created, 1) << "only the copy is created";
  EXPECT_EQ(busy.flushes, 3) << "the copy's bytes before the rename, its mode after, its directory";
}

// Two names that share their first 240 bytes get journals and copies of their own.
TEST(LongNames, ShareNoJournalOrCopyName) {
  const std::string a = std::string(240, 'n') + "-first-one", b = std::string(240, 'n') + "-second";
  EXPECT_NE(host::journal_name(a), host::journal_name(b));
  EXPECT_NE(host::replacement_prefix(a), host::replacement_prefix(b));
  for (const std::string& n : {a, b}) {
    EXPECT_LE(host::journal_name(n).size(), 255u) << n;
    EXPECT_LE(host::replacement_prefix(n).size() + 24, 255u) << n;
  }
  EXPECT_EQ(host::journal_name("prog"), ".prog.km5journal") << "short names as before";
  // A file may be called what a long name is cut to: it still gets names of its own.
  for (std::size_t length : {244u, 250u, 255u}) {
    const std::string long_name = std::string(length, 'c');
    const std::string cut_journal = host::fitted_name(long_name, std::strlen(".km5journal"));
    const std::string cut_copy = host::fitted_name(long_name, 5 + 24);
    SCOPED_TRACE(std::to_string(length) + " bytes");
    EXPECT_NE(host::journal_name(long_name), host::journal_name(cut_journal));
    EXPECT_NE(host::replacement_prefix(long_name), host::replacement_prefix(cut_copy));
    EXPECT_LE(host::journal_name(cut_journal).size(), 255u);
  }
  testing_support::TempDir dir;
  for (const std::string& n : {a, b}) {
    write_bytes(n, read_bytes(KM5_EXE));
    EXPECT_EQ(brand(n, {{"F", "40"}}), 0) << n.size();
    Busy busy;
    host::ScopedSysOps scope(&busy);
    EXPECT_EQ(brand(n, {{"F", "41"}}), 0) << n.size();
  }
  EXPECT_EQ(dir_entries(".").size(), 2u);
}

// An in-place write whose new bytes come short and whose restoring write fails too: neither
// state is known to be on disk, so the journal stays and the next show finishes the change.
class FailAfterHalf : public host::SysOps {
 public:
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    if (writes++ == 0) return SysOps::pwrite(fd, b, n / 2, o);
    errno = EIO;
    return -1;
  }
  int writes = 0;
};

TEST(InPlace, WriteAndUndoFailingLeaveAJournal) {
  testing_support::TempDir dir;
  Bytes original = read_bytes(KM5_EXE);
  write_bytes("prog", original);
  ASSERT_EQ(brand("prog", {{"F", "40"}, {"SERIAL", "LONG-ENOUGH-SERIAL"}}), 0);
  Bytes branded = read_bytes("prog");
  write_bytes("prog", original);
  km5brand::Result r;
  {
    FailAfterHalf ops;
    host::ScopedSysOps scope(&ops);
    r = brand_result("prog", {{"F", "40"}, {"SERIAL", "LONG-ENOUGH-SERIAL"}});
  }
  EXPECT_EQ(r.value(), -7);
  EXPECT_NE(r.cause.find("completes the change"), std::string::npos) << r.cause;
  EXPECT_TRUE(r.file.journal_kept && !r.file.unchanged);
  EXPECT_FALSE(same_bytes(read_bytes("prog"), original)) << "half of the new bytes are in";
  EXPECT_TRUE(fs::exists(host::journal_path(fs::absolute("prog").string())));
  km5brand::StoredBlock block;
  EXPECT_EQ(km5brand::read_stored("prog", block).value(), 0);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded));
  EXPECT_FALSE(fs::exists(host::journal_path(fs::absolute("prog").string())));
}

// A change of several pages cut off after its first page (the process killed in the middle of
// the write, as a power loss cuts it): the journal stays, and the next opening finishes it.
class DieAfterAPage : public host::SysOps {
 public:
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    ssize_t put = SysOps::pwrite(fd, b, n < 4096 ? n : 4096, o);
    SysOps::fdatasync(fd);
    ::_exit(put > 0 ? 0 : 1);
  }
};

TEST(InPlace, CutOffPagesAreFinishedAtTheNextOpen) {
  testing_support::TempDir dir;
  Bytes old_bytes(64 * 1024), new_bytes(3 * 4096 + 100);
  for (std::size_t i = 0; i < old_bytes.size(); ++i) old_bytes[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < new_bytes.size(); ++i) new_bytes[i] = static_cast<std::uint8_t>(~(i * 7 + 3));
  write_bytes("data", old_bytes);
  const std::size_t at = 5000;
  pid_t pid = ::fork();
  if (pid == 0) {
    DieAfterAPage ops;
    host::ScopedSysOps scope(&ops);
    auto file = host::ReplaceableFile::open("data", host::ReplaceableFile::Access::kReplace);
    static_cast<void>(file.replace_range(at, new_bytes.data(), new_bytes.size(), false));
    ::_exit(2);
  }
  ASSERT_EQ(exit_status(pid), 0);
  Bytes cut = read_bytes("data");
  EXPECT_TRUE(std::equal(new_bytes.begin(), new_bytes.begin() + 4096, cut.begin() + at));
  EXPECT_TRUE(std::equal(old_bytes.begin() + at + 4096, old_bytes.begin() + at + new_bytes.size(),
                         cut.begin() + at + 4096));
  ASSERT_TRUE(fs::exists(host::journal_path(fs::absolute("data").string())));
  auto file = host::ReplaceableFile::open("data", host::ReplaceableFile::Access::kRead);
  ASSERT_TRUE(file.ok());
  Bytes expected = old_bytes;
  std::copy(new_bytes.begin(), new_bytes.end(), expected.begin() + at);
  EXPECT_TRUE(same_bytes(read_bytes("data"), expected));
  EXPECT_FALSE(fs::exists(host::journal_path(fs::absolute("data").string())));
}

// A brand killed once its bytes are flushed, before it puts back the capability the write took
// or the times: the journal is still there, and the next opening puts them back as well.
class DieWhenPuttingBack : public host::SysOps {
 public:
  int fsetxattr(int, const char*, const void*, std::size_t, int) override { ::_exit(0); }
  int futimens(int, const struct timespec*) override { ::_exit(0); }
};

TEST(InPlace, KilledAfterFlushGetsCapsAndTimesBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a file capability";
  for (bool capability : {true, false}) {
    SCOPED_TRACE(capability ? "with a capability" : "times only");
    testing_support::TempDir dir;
    write_bytes("prog", read_bytes(KM5_EXE));
    ::chmod("prog", 0755);
    const std::string cap = net_raw_capability();
    if (capability && ::setxattr("prog", "security.capability", cap.data(), cap.size(), 0) != 0) {
      GTEST_SKIP() << "cannot set a file capability here";
    }
    const struct timespec past[2] = {{1000000000, 5}, {1000000000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "prog", past, 0), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      DieWhenPuttingBack ops;
      host::ScopedSysOps scope(&ops);
      static_cast<void>(brand_result("prog", {{"F", "40"}}));
      ::_exit(2);
    }
    ASSERT_EQ(exit_status(pid), 0);
    const std::string journal = host::journal_path(fs::absolute("prog").string());
    ASSERT_TRUE(fs::exists(journal));
    EXPECT_FALSE(has_capability("prog")) << "the write took it";
    km5brand::StoredBlock block;
    ASSERT_EQ(km5brand::read_stored("prog", block).value(), 0);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(has_capability("prog"), capability);
    struct stat st {};
    ASSERT_EQ(::stat("prog", &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, past[1].tv_nsec);
    EXPECT_FALSE(same_bytes(read_bytes("prog"), read_bytes(KM5_EXE))) << "the new bytes stay";
  }
}

// A name of thousands of bytes is cut to a readable length in every message that echoes it.
TEST(Messages, EchoedInputIsCutToAReadableLength) {
  testing_support::TempDir dir;
  const std::string name = std::string(3000, 'x'), value = std::string(3000, 'v');
  km5brand::Result missing = brand_result(name, {{"F", "40"}});
  EXPECT_EQ(missing.value(), -2);
  EXPECT_LT(missing.cause.size(), 300u);
  EXPECT_NE(missing.cause.find("..."), std::string::npos) << missing.cause;
  write_bytes("prog", read_bytes(KM5_EXE));
  km5brand::Result bad = brand_result("prog", {{"F", value}});
  EXPECT_EQ(bad.value(), -10);
  EXPECT_LT(bad.cause.size(), 400u) << bad.cause;
}

}  // namespace
