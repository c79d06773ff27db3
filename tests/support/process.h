// Running a real program from a test: chosen arguments, standard streams and environment, the
// caller's SIGPIPE at its default or ignored, and a time limit after which its process group is
// killed, so that a program that hangs fails the test instead of stalling the suite.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

struct Program {
  std::vector<std::string> argv;       // argv[0] is the program's path
  std::vector<std::string> env_extra;  // NAME=VALUE, ahead of the inherited environment
  bool inherit_env = true;             // false: env_extra is the whole environment
  // Standard output: a file (created or emptied), or one of the special ways below.
  enum class Output { kFile, kFullDisk, kClosed, kPipeWithoutReader } output = Output::kFile;
  std::string out = "/dev/null", err = "/dev/null";  // files for standard output and error
  bool sigpipe_ignored = false;  // as inherited from a caller that ignores it
  std::chrono::milliseconds limit{std::chrono::seconds(60)};
};

// The program's exit status, 128 + the signal that ended it, or -1 when it could not be started
// or did not end within its limit.
inline int run_program(const Program& p) {
  std::vector<std::string> words(p.argv), env(p.env_extra);
  if (p.inherit_env) {
    for (char** e = environ; *e; ++e) env.push_back(*e);  // the first of a name wins
  }
  std::vector<char*> argv, envp;
  for (auto& w : words) argv.push_back(w.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipe_ends[2] = {-1, -1};
  switch (p.output) {
    case Program::Output::kFile:
      posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
      break;
    case Program::Output::kFullDisk:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Program::Output::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Program::Output::kPipeWithoutReader:
      if (::pipe(pipe_ends) != 0) return -1;
      ::close(pipe_ends[0]);  // the reader is gone before the program writes
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
      posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
      break;
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  short flags = POSIX_SPAWN_SETPGROUP;
  if (!p.sigpipe_ignored) flags |= POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setflags(&attr, flags);
  posix_spawnattr_setpgroup(&attr, 0);
  // An ignored signal stays ignored across exec: ignore it here for the moment of the spawn.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  ::sigaction(SIGPIPE, &previous, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  if (spawned != 0) return -1;

  const auto deadline = std::chrono::steady_clock::now() + p.limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What a program said: its status (as run_program gives it) and its standard output and error.
struct Captured {
  int status = -1;
  std::string out, err;
};

// Runs p with its standard output and error caught in the files p.out and p.err.
inline Captured captured(const Program& p) {
  auto slurp = [](const std::string& name) {
    std::string text;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  Captured r;
  r.status = run_program(p);
  r.out = slurp(p.out);
  r.err = slurp(p.err);
  return r;
}

// A program run with these arguments, its streams caught in the files "out" and "err" of the
// current directory.
inline Program capturing(std::vector<std::string> argv) {
  Program p;
  p.argv = std::move(argv);
  p.out = "out";
  p.err = "err";
  return p;
}

inline Captured run_captured(std::vector<std::string> argv) {
  return captured(capturing(std::move(argv)));
}

}  // namespace testing_support
