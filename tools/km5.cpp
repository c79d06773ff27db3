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
      {"diff", "compare the settings stored in two executables", diff_command, diff_help},
  };
  return list;
}

int usage_error(const char* command, const std::string& why, const char* usage) {
  std::fprintf(stderr, "km5: %s: %s\n%s\n", command, why.c_str(), usage);
  return kUsage;
}

}  // namespace km5tool

namespace {

// Set when a write met a pipe or socket that nobody reads any more.
volatile std::sig_atomic_t reader_gone = 0;
extern "C" void note_reader_gone(int) { reader_gone = 1; }

void usage(std::FILE* out) {
  std::fprintf(out, "usage: km5 COMMAND [ARGS...]\n       km5 COMMAND --help\n       km5 help COMMAND\n       km5 --version\n\ncommands:\n");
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
// A reader that went away wanted no more (km5 show f | head -1): that ends km5 quietly, with the
// status of its work, as it ends the standard tools.
int finish_output(int status, bool output_closed) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  if (reader_gone && !output_closed) return status;
  const int error = errno;
  std::fprintf(stderr, "km5: cannot write to standard output: %s\n",
               output_closed ? "it is closed"
               : error       ? std::strerror(error)
                             : "output error");
  // 0 and 1 are answers (done; differs or passed over) that the lost output carried: a script
  // must not read them. A failure (2 and up) keeps its own status, since the work was not done.
  return status <= 1 ? km5tool::kOutputError : status;
}

const km5tool::Command* command_named(const char* name) {
  for (const auto& c : km5tool::commands()) {
    if (!std::strcmp(name, c.name)) return &c;
  }
  return nullptr;
}

int unknown_command(const char* name) {
  std::fprintf(stderr, "km5: unknown command '%s'\n", km5tool::escaped(name).c_str());
  usage(stderr);
  return km5tool::kUsage;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "km5: no command given\n");
    usage(stderr);
    return km5tool::kUsage;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("km5 (Kalimor for Clipper 5.2) %s\n", KALIMOR_VERSION_STRING);
    return 0;
  }
  if (!std::strcmp(argv[1], "help") && argc > 2) {  // km5 help COMMAND: km5 COMMAND --help
    if (argc > 3) {
      std::fprintf(stderr, "km5: help: give one COMMAND\n");
      usage(stderr);
      return km5tool::kUsage;
    }
    const km5tool::Command* c = command_named(argv[2]);
    if (!c) return unknown_command(argv[2]);
    c->help();
    return 0;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    usage(stdout);
    return 0;
  }
  const km5tool::Command* c = command_named(argv[1]);
  if (!c) return unknown_command(argv[1]);
  km5tool::Args args(argv + 2, argv + argc);
  for (const auto& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      c->help();
      return 0;
    }
  }
  return c->run(args);
}

}  // namespace

int main(int argc, char** argv) {
  const bool output_closed = hold_closed_streams();
  // Not a sudden death either: a brand goes on to its end, and finish_output tells the lost
  // reader from other write errors.
  std::signal(SIGPIPE, note_reader_gone);
  // Output over the file-size limit (km5 show f > file under ulimit -f) fails with EFBIG and is
  // reported as the write error it is.
  std::signal(SIGXFSZ, SIG_IGN);
  return finish_output(run(argc, argv), output_closed);
}
