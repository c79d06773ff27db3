// km5: see what a program built with the library receives, read and brand executables.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "kalimor/version.h"
#include "tools/commands.h"

namespace km5tool {

const std::vector<Command>& commands() {
  static const std::vector<Command> list{
      {"query", "print the 28 settings a program would receive here", query_command, query_help},
      {"show", "print the 28 settings stored in an executable", show_command, show_help},
      {"brand", "write new settings into an executable", brand_command, brand_help},
      {"check", "tell what each settings source offered and what became of it", check_command,
       check_help},
  };
  return list;
}

}  // namespace km5tool

namespace {

void usage(std::FILE* out) {
  std::fprintf(out, "usage: km5 COMMAND [ARGS...]\n       km5 COMMAND --help\n       km5 --version\n\ncommands:\n");
  for (const auto& c : km5tool::commands()) std::fprintf(out, "  %-7s %s\n", c.name, c.summary);
}

// A standard stream that was closed gets /dev/null opened read-only in its place: no file that
// km5 opens later can then take its number (a brand would print into the executable it holds
// open), and writes to it still fail, as they would have.
// Says whether standard output was one of them.
bool hold_closed_streams() {
  bool output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    output_closed = output_closed || fd == STDOUT_FILENO;
    int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (held >= 0 && held != fd) {
      ::dup3(held, fd, O_CLOEXEC);
      ::close(held);
    }
  }
  return output_closed;
}

// Output that did not reach standard output (a full disk, a closed stream, a reader that went
// away) is a failure of the command, whatever it was, even when its work is done.
int finish_output(int status, bool output_closed) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int error = errno;
  std::fprintf(stderr, "km5: cannot write to standard output: %s\n",
               output_closed ? "it is closed"
               : error       ? std::strerror(error)
                             : "output error");
  return status != 0 ? status : km5tool::kOutputError;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return km5tool::kUsage;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("km5 (Kalimor for Clipper 5.2) %s\n", KALIMOR_VERSION_STRING);
    return 0;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    usage(stdout);
    return 0;
  }
  for (const auto& c : km5tool::commands()) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    km5tool::Args args(argv + 2, argv + argc);
    for (const auto& a : args) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        c.help();
        return 0;
      }
    }
    return c.run(args);
  }
  std::fprintf(stderr, "km5: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return km5tool::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const bool output_closed = hold_closed_streams();
  // A reader that went away is reported like any other output error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  return finish_output(run(argc, argv), output_closed);
}
