// km5 with a standard output that cannot be written: a full disk, a closed stream, a reader that
// went away (with SIGPIPE ignored by the caller or not). Every command must say so on one km5:
// line and fail, never report success or die silently.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/slots.h"
#include "support/fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum class Output { kFile, kFullDisk, kClosed, kBrokenPipe, kBrokenPipeIgnored };

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs km5 with its standard output as given and its standard error in a file.
Outcome km5(const std::vector<std::string>& args, Output output) {
  std::vector<std::string> words{"km5"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipe_ends[2] = {-1, -1};
  switch (output) {
    case Output::kFile:
      posix_spawn_file_actions_addopen(&actions, 1, "out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Output::kFullDisk:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Output::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Output::kBrokenPipe:
    case Output::kBrokenPipeIgnored:
      EXPECT_EQ(::pipe(pipe_ends), 0);
      ::close(pipe_ends[0]);  // the reader is gone before km5 writes
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
      break;
  }
  // The caller's SIGPIPE: at its default, or ignored (which a program inherits).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  if (output != Output::kBrokenPipeIgnored) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  Outcome r;
  pid_t pid;
  if (posix_spawn(&pid, KM5_EXE, &actions, &attr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  r.out = slurp("out");
  r.err = slurp("err");
  return r;
}

TEST(Km5Output, OutputThatCannotBeWrittenFailsEveryCommand) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  const std::vector<std::vector<std::string>> commands{
      {"query"},           {"query", "prog", "--explain"}, {"show", "prog"},
      {"show", "prog", "--json"}, {"brand", "prog", "F=40"},  {"--help"},
      {"brand", "--help"},
  };
  struct Broken {
    Output output;
    const char* what;
    const char* says;
  } broken[] = {
      {Output::kFullDisk, "full disk", "No space left on device"},
      {Output::kClosed, "closed", "it is closed"},
      {Output::kBrokenPipe, "broken pipe", "Broken pipe"},
      {Output::kBrokenPipeIgnored, "broken pipe, SIGPIPE ignored", "Broken pipe"},
  };
  for (const auto& args : commands) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    Outcome fine = km5(args, Output::kFile);
    ASSERT_EQ(fine.status, 0) << shown << fine.err;
    ASSERT_FALSE(fine.out.empty()) << shown;
    for (const auto& b : broken) {
      Outcome r = km5(args, b.output);
      EXPECT_EQ(r.status, 74) << shown << b.what << ": " << r.err;
      EXPECT_EQ(r.err, std::string("km5: cannot write to standard output: ") + b.says + "\n")
          << shown << b.what;
    }
  }
}

// A brand whose report cannot be printed has still branded the file: the status says that the
// output was lost, not that the brand was.
TEST(Km5Output, BrandWithAClosedOutputStillBrandsAndKeepsItsFileApart) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  Outcome r = km5({"brand", "prog", "SWAPPATH=c:\\swap"}, Output::kClosed);
  EXPECT_EQ(r.status, 74) << r.err;
  Outcome show = km5({"show", "prog"}, Output::kFile);
  EXPECT_NE(show.out.find("\"C:\\SWAP\""), std::string::npos) << show.out;
  // Nothing that km5 printed went into the executable it had open: outside the block, the file
  // is km5 as built.
  std::string branded = slurp("prog"), built = slurp(KM5_EXE);
  ASSERT_EQ(branded.size(), built.size());
  std::size_t block = built.find(std::string("KM5REF") + "DATA 5.2");
  ASSERT_NE(block, std::string::npos);
  branded.replace(block, km5::kBlockSize, km5::kBlockSize, '\0');
  built.replace(block, km5::kBlockSize, km5::kBlockSize, '\0');
  EXPECT_TRUE(branded == built);
}

}  // namespace
