// A real set-user-id-root program built with the library (and a copy with a file capability),
// started by an unprivileged user who names a root-only file in the variable and in an argument:
// it reads its own files with its rights and nothing that its caller names. The same program
// without the set-user-id bit, run by the same user, shows that those sources are otherwise in
// force.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brander/brand.h"
#include "host/text.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace {

using testing_support::dos_lines;

constexpr uid_t kNobody = 65534;

// A short folder of its own (the names branded into the probe must fit a path cell) that only
// root and nobody's group may enter, so that a set-user-id copy left by a crash serves nobody
// else.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/kmsid-XXXXXX";
    path_ = ::mkdtemp(pattern);
    if (::chown(path_.c_str(), 0, kNobody) != 0 || ::chmod(path_.c_str(), 0750) != 0) path_.clear();
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& text, mode_t mode) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    ::chmod(p.c_str(), mode);
  }

 private:
  std::string path_;
};

// Runs the program as nobody with this environment and these arguments; its standard output.
std::string run_as_nobody(const std::string& program, const std::vector<std::string>& env,
                          const std::vector<std::string>& args, const std::string& out) {
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + out;
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    if (::dup2(fd, 1) < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
        ::setuid(kNobody) != 0) {
      ::_exit(120);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(121);
  }
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "status " + std::to_string(status);
  return testing_support::read_file(out);
}

// Each test installs set-user-id-root programs in a folder of its own: only root can, and only
// where the file system honours the bit.
class SetUid : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to install a set-user-id-root program";
    ASSERT_FALSE(dir_.path().empty()) << "cannot make the folder";
    struct statvfs fs {};
    if (::statvfs(dir_.path().c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID)) {
      GTEST_SKIP() << dir_.path() << " is mounted nosuid";
    }
  }
  Folder dir_;
};

TEST_F(SetUid, ProgramReadsNothingItsCallerNames) {
  const std::string& d = dir_.path();
  dir_.write("own.cfg", dos_lines({"F=11"}), 0600);                // the program's own, root's only
  dir_.write("secret.cfg", dos_lines({"SWAPPATH=SECRET-ROOT-ONLY", "E=9"}), 0600);
  dir_.write("nobody.cfg", dos_lines({"DYNF=5"}), 0644);
  dir_.write("default.cfg", dos_lines({"X=7"}), 0644);
  dir_.write("user.log", dos_lines({"NOBODY=" + d + "/nobody.cfg", "DEFAULT=" + d + "/default.cfg"}),
            0644);
  const std::string probe = d + "/probe";
  std::filesystem::copy_file(SETID_PROBE, probe);
  const std::vector<km5brand::Pair> names{{"CFGFILE", d + "/own.cfg"}, {"LOGFILE", d + "/user.log"}};
  ASSERT_TRUE(km5brand::brand_file_as_stored(probe, names, false).ok());
  const std::string plain = d + "/plain", capable = d + "/capable";
  std::filesystem::copy_file(probe, plain);
  std::filesystem::copy_file(probe, capable);
  ASSERT_EQ(::chown(probe.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(probe.c_str(), 04755), 0);
  ASSERT_EQ(::chmod(plain.c_str(), 0755), 0);

  // LeakSanitizer cannot stop the threads of a set-id process; leaks are looked for elsewhere.
  const std::vector<std::string> env{"USER=nobody", "DIREVA=CFGFILE:" + d + "/secret.cfg;F:40",
                                     "ASAN_OPTIONS=detect_leaks=0"};
  const std::vector<std::string> args{"//CFGFILE:" + d + "/secret.cfg", "//F:30"};
  const std::string up = host::ascii_upper(d);
  const std::string secure =
      "secure=1 F=11 X=7 DYNF=NULL E=NULL SWAPPATH=NULL CFGFILE=" + up + "/DEFAULT.CFG\n";
  EXPECT_EQ(run_as_nobody(probe, env, args, d + "/out"), secure);
  // A file capability that reads any file is as much a privilege as set-user-id root.
  ::chmod(capable.c_str(), 0755);
  if (std::system(("setcap cap_dac_read_search+ep " + capable + " 2>/dev/null").c_str()) == 0) {
    EXPECT_EQ(run_as_nobody(capable, env, args, d + "/out"), secure);
  }
  EXPECT_EQ(run_as_nobody(plain, env, args, d + "/out"),
            "secure=0 F=30 X=NULL DYNF=5 E=NULL SWAPPATH=NULL CFGFILE=NULL\n");
}

// Where a set-user-id-root program's branded CFGFILE leads, and what nobody, who starts it, may
// have put there. The program reads a file only when nobody but root could have put it there or
// could replace it; a link nobody put in the shared sticky folder is not followed, though it
// leads to a file root may read.
TEST_F(SetUid, ProgramReadsNoFileOthersCouldPutThereOrReplace) {
  const std::string& d = dir_.path();
  dir_.write("secret.cfg", dos_lines({"SWAPPATH=ROOT-ONLY"}), 0600);
  dir_.write("own.cfg", dos_lines({"F=21"}), 0644);
  dir_.write("gw.cfg", dos_lines({"F=22"}), 0664);
  auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
    const std::string p = d + "/" + name;
    ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
    ASSERT_EQ(::chown(p.c_str(), owner, kNobody), 0);
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  };
  folder("s", 01777, 0);  // shared, as /tmp
  folder("g", 0775, 0);   // nobody's group may write it
  folder("n", 0755, kNobody);
  dir_.write("s/root.cfg", dos_lines({"F=23"}), 0644);
  dir_.write("g/a.cfg", dos_lines({"F=24"}), 0644);
  dir_.write("n/a.cfg", dos_lines({"F=25"}), 0644);
  dir_.write("s/nobody.cfg", dos_lines({"F=26"}), 0644);
  ASSERT_EQ(::chown((d + "/s/nobody.cfg").c_str(), kNobody, kNobody), 0);
  auto link = [&](const std::string& name, const std::string& to, uid_t owner) {
    const std::string p = d + "/s/" + name;
    ASSERT_EQ(::symlink((d + "/" + to).c_str(), p.c_str()), 0);
    ASSERT_EQ(::lchown(p.c_str(), owner, owner), 0);
  };
  link("l.cfg", "secret.cfg", kNobody);
  link("r.cfg", "own.cfg", 0);  // root's own link: followed
  struct Case {
    const char* name;  // in d
    const char* gives;
  } cases[] = {
      {"own.cfg", "F=21 SWAPPATH=NULL CFGFILE=/OWN.CFG"},
      {"s/root.cfg", "F=23 SWAPPATH=NULL CFGFILE=/S/ROOT.CFG"},
      {"s/r.cfg", "F=21 SWAPPATH=NULL CFGFILE=/S/R.CFG"},
      {"s/l.cfg", "F=NULL SWAPPATH=NULL CFGFILE=NULL"},
      {"s/nobody.cfg", "F=NULL SWAPPATH=NULL CFGFILE=NULL"},
      {"gw.cfg", "F=NULL SWAPPATH=NULL CFGFILE=NULL"},
      {"g/a.cfg", "F=NULL SWAPPATH=NULL CFGFILE=NULL"},
      {"n/a.cfg", "F=NULL SWAPPATH=NULL CFGFILE=NULL"},
  };
  const std::string probe = d + "/probe", up = host::ascii_upper(d);
  const std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=0"};
  for (const Case& c : cases) {
    std::filesystem::remove(probe);
    std::filesystem::copy_file(SETID_PROBE, probe);
    const std::vector<km5brand::Pair> names{{"CFGFILE", d + "/" + c.name}, {"LOGFILE", ""}};
    ASSERT_TRUE(km5brand::brand_file_as_stored(probe, names, false).ok()) << c.name;
    ASSERT_EQ(::chown(probe.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(probe.c_str(), 04755), 0);
    std::string want = std::string("secure=1 ") + c.gives + "\n";
    if (std::string_view(c.gives).ends_with(".CFG")) {
      want.insert(want.find("CFGFILE=") + 8, up);
    }
    // X, DYNF and E are not named in any of the files.
    std::string got = run_as_nobody(probe, env, {}, d + "/out");
    for (const char* unset : {" X=NULL", " DYNF=NULL", " E=NULL"}) {
      std::size_t at = got.find(unset);
      if (at != std::string::npos) got.erase(at, std::strlen(unset));
    }
    EXPECT_EQ(got, want) << c.name;
  }
}

// Without privileges too, a link that another user put in a shared sticky folder is not
// followed: root's own run of the program reads nothing through nobody's link, and km5 check
// says that the file was passed over, and why.
TEST_F(SetUid, LinkOfAnotherUserIsNeverFollowedAndCheckSaysWhy) {
  const std::string& d = dir_.path();
  dir_.write("own.cfg", dos_lines({"F=21"}), 0644);
  const std::string shared = d + "/s", link = shared + "/l.cfg", plain = d + "/plain";
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::symlink((d + "/own.cfg").c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  std::filesystem::copy_file(SETID_PROBE, plain);
  const std::vector<km5brand::Pair> names{{"CFGFILE", link}, {"LOGFILE", ""}};
  ASSERT_TRUE(km5brand::brand_file_as_stored(plain, names, false).ok());
  testing_support::Program p = testing_support::capturing({plain});
  p.out = d + "/out", p.err = d + "/err";
  p.env_extra = {"ASAN_OPTIONS=detect_leaks=0"};
  testing_support::Captured r = testing_support::captured(p);
  EXPECT_EQ(r.out, "secure=0 F=NULL X=NULL DYNF=NULL E=NULL SWAPPATH=NULL CFGFILE=NULL\n") << r.err;

  p.argv = {KM5_EXE, "check", plain};
  r = testing_support::captured(p);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("passed over as if absent: " + link +
                       " is a link that another user put "
                       "in a shared sticky folder, which is never followed"),
            std::string::npos)
      << r.out;
  p.argv.push_back("--json");
  r = testing_support::captured(p);
  EXPECT_NE(r.out.find("\"status\": \"passed_over\""), std::string::npos) << r.out;
}

// A set-user-id-root program (or one with a file capability) brands for its caller only what the
// caller could write: a link the caller planted to root's program leads to a refusal and root's
// file stays as it was, while the caller's own file is branded and no journal is left.
TEST_F(SetUid, ProgramBrandsOnlyWhatItsCallerCouldWrite) {
  const std::string& d = dir_.path();
  const std::string victim = d + "/victim.exe", mine = d + "/mine", probe = d + "/probe";
  std::filesystem::copy_file(SETID_PROBE, victim);
  std::filesystem::copy_file(SETID_PROBE, probe);
  ASSERT_EQ(::chmod(victim.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(probe.c_str(), 04755), 0);
  ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
  ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0);
  const std::string own = mine + "/own.exe", link = mine + "/link.exe";
  std::filesystem::copy_file(SETID_PROBE, own);
  ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  const std::string before = testing_support::read_file(victim), own_before = testing_support::read_file(own);
  const std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=0"};

  EXPECT_EQ(run_as_nobody(probe, env, {"--brand", link}, d + "/out"), "brand=-2 fsuid=euid\n");
  EXPECT_TRUE(testing_support::read_file(victim) == before) << "root's program was branded";
  // A file capability that writes any file is as much a privilege.
  const std::string capable = d + "/capable";
  std::filesystem::copy_file(SETID_PROBE, capable);
  ::chmod(capable.c_str(), 0755);
  if (std::system(("setcap cap_dac_override+ep " + capable + " 2>/dev/null").c_str()) == 0) {
    EXPECT_EQ(run_as_nobody(capable, env, {"--brand", link}, d + "/out"), "brand=-2 fsuid=euid\n");
    EXPECT_TRUE(testing_support::read_file(victim) == before) << "root's program was branded";
  }
  EXPECT_EQ(run_as_nobody(probe, env, {"--brand", own}, d + "/out"), "brand=0 fsuid=euid\n");
  EXPECT_FALSE(testing_support::read_file(own) == own_before) << "the caller's own file was not branded";
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), {}), 2) << "a journal is left";
}

// The headless screen's dump names a file to write: a set-id screen program writes none of its
// caller's choosing, so root's file stays as it was.
TEST_F(SetUid, ScreenProgramWritesNoDumpItsCallerNames) {
  const std::string& d = dir_.path();
  dir_.write("victim", "root's own\n", 0644);
  const std::string demo = d + "/direva.exe";
  std::filesystem::copy_file(DIREVA_EXE, demo);
  ASSERT_EQ(::chown(demo.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(demo.c_str(), 04755), 0);
  const std::vector<std::string> env{"KALIMOR_SCREEN=headless", "KALIMOR_KEYS=<Esc>",
                                     "KALIMOR_SCREEN_DUMP=" + d + "/victim", "ASAN_OPTIONS=detect_leaks=0"};
  EXPECT_EQ(run_as_nobody(demo, env, {}, d + "/out").rfind("status", 0), std::string::npos)
      << "the demo ran to its end";
  EXPECT_EQ(testing_support::read_file(d + "/victim"), "root's own\n");
}

}  // namespace
