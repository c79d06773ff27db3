// A program on a real terminal: tmux runs it in a detached 80x25 session, keys go in with
// send-keys, and the screen comes back as text or as cells with their SGR colours. Each session
// has a server of its own, whose socket lies in a folder of its own that goes with it.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

inline std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

inline bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One captured cell: its character, its colours as SGR numbers (30-37, 90-97; 40-47) and bold.
struct TermCell {
  std::string ch;
  int fg = 39, bg = 49;
  bool bold = false;
};

inline std::vector<std::vector<TermCell>> parse_capture(const std::string& text) {
  std::vector<std::vector<TermCell>> rows(1);
  TermCell pen;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find('m', i);
      std::stringstream params(text.substr(i + 2, end - i - 2));
      std::vector<int> ps;
      for (std::string p; std::getline(params, p, ';');) ps.push_back(p.empty() ? 0 : std::stoi(p));
      if (ps.empty()) ps.push_back(0);
      for (std::size_t k = 0; k < ps.size(); ++k) {
        int p = ps[k];
        if (p == 0) pen.fg = 39, pen.bg = 49, pen.bold = false;
        else if (p == 1) pen.bold = true;
        else if (p == 22) pen.bold = false;
        else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) pen.fg = p;
        else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) pen.bg = p;
        else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
          int n = ps[k + 2];
          int sgr = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : 39;
          (p == 38 ? pen.fg : pen.bg) = p == 38 ? sgr : sgr + 10;
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    TermCell cell = pen;
    cell.ch = text.substr(i, len);
    rows.back().push_back(cell);
    i += len;
  }
  return rows;
}

class Tmux {
 public:
  // Runs `command` through the shell on a cols x rows terminal of type term; when it ends, the
  // pane shows "status=N" (the shell reports it after the program gave the terminal back).
  explicit Tmux(const std::string& command, int cols = 80, int rows = 25,
                const std::string& term = "tmux-256color") {
    char folder[] = "/tmp/kalimor-tmux-XXXXXX";
    if (::mkdtemp(folder)) folder_ = folder;
    socket_ = folder_.empty() ? std::string(folder) : folder_ + "/socket";
    std::string wrapped = "'" + command + "; s=$?; echo; echo status=$s; sleep 60'";
    tmux("start-server \\; set -g remain-on-exit on \\; set -g default-terminal " + term +
         " \\; new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
         wrapped);
  }
  ~Tmux() {
    tmux("kill-server");
    if (folder_.empty()) return;
    ::unlink(socket_.c_str());
    ::rmdir(folder_.c_str());
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string tmux(const std::string& args) {
    return run_command("tmux -S " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  void keys(const std::string& keys) { tmux("send-keys " + keys); }
  void type(const std::string& text) { tmux("send-keys -l '" + text + "'"); }
  std::string text() { return tmux("capture-pane -p"); }
  // The screen text with lines that the terminal wrapped joined again.
  std::string joined() { return tmux("capture-pane -p -J"); }
  std::vector<std::vector<TermCell>> cells() { return parse_capture(tmux("capture-pane -p -e")); }
  std::string display(const std::string& format) { return tmux("display -p '" + format + "'"); }

  // Waits up to `seconds` for the screen text to contain (or, with gone, to lose) `what`.
  bool wait_for(const std::string& what, double seconds = 5, bool gone = false) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if ((text().find(what) != std::string::npos) != gone) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool wait_gone(const std::string& what, double seconds = 5) { return wait_for(what, seconds, true); }
  // Waits until the cell shows `ch` in the colours fg/bg.
  bool wait_cell(int r, int c, const std::string& ch, int fg, int bg, double seconds = 5) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      auto rows = cells();
      if (r < static_cast<int>(rows.size()) && c < static_cast<int>(rows[r].size())) {
        const TermCell& x = rows[r][c];
        if (x.ch == ch && x.fg == fg && x.bg == bg) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // A cell as "'ch' fg/bg".
  std::string cell(int r, int c) {
    auto rows = cells();
    if (r >= static_cast<int>(rows.size()) || c >= static_cast<int>(rows[r].size())) return "none";
    const TermCell& x = rows[r][c];
    return "'" + x.ch + "' " + std::to_string(x.fg) + "/" + std::to_string(x.bg);
  }
  // Row r of the screen text.
  std::string row(int r) {
    std::stringstream in(text());
    std::string line;
    for (int i = 0; i <= r && std::getline(in, line); ++i) {
    }
    return line;
  }

 private:
  std::string folder_, socket_;
};

}  // namespace testing_support
