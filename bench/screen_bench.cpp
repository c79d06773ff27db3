// What the screen sends: direva.exe runs on a pseudo-terminal inside an 80x25 tmux pane, through
// a relay (this program again, with --relay) that passes every byte on and counts what the
// program writes. For the first screen, one move of the menu highlight, and opening and closing
// the edit window, the bytes sent stand beside the bytes a minimal encoding of the cells that
// changed needs (the cells come from tmux's rendering of the pane).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratios.h"
#include "bench/scenario.h"
#include "bench/terminal.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 25, kColumns = 80;

// --relay LOG PROGRAM ARGS...: runs the program on a new pseudo-terminal of this terminal's
// size, passes keys in and output out unchanged, and appends the output to LOG as well.
int relay(const char* log_path, char** command) {
  struct winsize ws {};
  ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws);
  struct termios cooked {};
  bool tty = ::tcgetattr(STDIN_FILENO, &cooked) == 0;
  int log = ::open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) return 127;
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, tty ? &cooked : nullptr, &ws);
  if (pid < 0) return 127;
  if (pid == 0) {
    ::execvp(command[0], command);
    _exit(127);
  }
  if (tty) {
    struct termios raw = cooked;
    ::cfmakeraw(&raw);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char buf[65536];
  for (;;) {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0 && ::write(master, buf, static_cast<std::size_t>(n)) < 0) break;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;  // the program has ended
      if (::write(log, buf, static_cast<std::size_t>(n)) < 0 ||
          ::write(STDOUT_FILENO, buf, static_cast<std::size_t>(n)) < 0) {
        break;
      }
    }
  }
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class Pane {
 public:
  Pane(const std::string& command, fs::path log)
      : socket_("kalimor-screen-bench-" + std::to_string(::getpid())), log_(std::move(log)) {
    tmux("start-server \\; set -g default-terminal tmux-256color \\; new-session -d -x " +
         std::to_string(kColumns) + " -y " + std::to_string(kRows) + " '" + command + "'");
  }
  ~Pane() { tmux("kill-server"); }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  std::string tmux(const std::string& args) {
    return run_command("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  void keys(const std::string& k) { tmux("send-keys " + k); }
  std::string text() { return tmux("capture-pane -p"); }
  bench::Screen screen() { return bench::parse_capture(tmux("capture-pane -p -e"), kRows, kColumns); }
  std::size_t sent() const {
    struct stat st {};
    return ::stat(log_.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  }

  // Waits for the text to appear (or to go) and then for the output to rest for 300 ms.
  void settle(const std::string& what, bool gone = false) {
    using clock = std::chrono::steady_clock;
    auto until = clock::now() + std::chrono::seconds(10);
    while ((text().find(what) != std::string::npos) == gone) {
      if (clock::now() > until) throw std::runtime_error("the screen never showed \"" + what + "\":\n" + text());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::size_t last = sent();;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::size_t now = sent();
      if (now == last) return;
      last = now;
    }
  }

 private:
  std::string socket_;
  fs::path log_;
};

struct Step {
  std::string what;
  std::size_t sent;
  bench::Change change;
};

void print(const std::vector<Step>& steps) {
  std::printf("%-34s %12s %14s %15s %8s  %s\n", "screen step", "bytes sent", "changed cells",
              "minimal bytes", "ratio", "target");
  for (const Step& s : steps) {
    double ratio = s.change.minimal_bytes ? static_cast<double>(s.sent) / s.change.minimal_bytes : 0;
    std::string target;
    if (s.what == "move of the menu highlight") target = s.sent < 256 ? "< 256 bytes  met" : "< 256 bytes  MISSED";
    std::printf("%-34s %12zu %14zu %15zu %7.2fx  %s\n", s.what.c_str(), s.sent, s.change.cells,
                s.change.minimal_bytes, ratio, target.c_str());
  }
}

int measure(const char* self) {
  bench::ScratchDir dir("screen");
  for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "demo/folder")) {
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  }
  fs::copy_file(DIREVA_PATH, dir.path() / "direva.exe");
  fs::path log = dir.path() / "sent.bin";
  std::string command = "cd " + dir.path().string() + " && env -u DIREVA -u CLIPPER -u USER " +
                        fs::absolute(self).string() + " --relay " + log.string() + " ./direva.exe";
  Pane pane(command, log);
  std::vector<Step> steps;
  auto step = [&](const std::string& what, const std::string& keys, const std::string& wait,
                  bool gone) {
    bench::Screen before = steps.empty() ? bench::blank_screen(kRows, kColumns) : pane.screen();
    std::size_t from = pane.sent();
    if (!keys.empty()) pane.keys(keys);
    pane.settle(wait, gone);
    steps.push_back({what, pane.sent() - from, bench::changed(before, pane.screen())});
  };
  step("first screen", "", "eXit ", false);
  step("move of the menu highlight", "Right", "", false);
  step("opening the edit window", "e", "Space bar toggles entry", false);
  step("closing the edit window", "Escape", "Space bar toggles entry", true);
  pane.keys("x");
  print(steps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--relay") == 0) return relay(argv[2], argv + 3);
  return bench::run_reporting("screen_bench", [&] { return measure(argv[0]); });
}
