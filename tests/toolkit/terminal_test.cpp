// End to end on a real terminal: tkdemo runs under tmux, keys go in with send-keys, and the
// captured screen with its colours (SGR) is checked cell by cell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/screen/cp437.h"
#include "support/terminal.h"

namespace {

using testing_support::have_tmux;
using testing_support::Tmux;
using Cell = testing_support::TermCell;

std::string run(const std::string& command) { return testing_support::run_command(command); }

std::string describe(const std::vector<std::vector<Cell>>& rows, int r, int c) {
  if (r >= static_cast<int>(rows.size()) || c >= static_cast<int>(rows[r].size())) return "none";
  const Cell& x = rows[r][c];
  return "'" + x.ch + "' " + std::to_string(x.fg) + "/" + std::to_string(x.bg) +
         (x.bold ? " bold" : "");
}

#define SKIP_WITHOUT_TMUX() \
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed"

const std::string kProgram = TKDEMO_PATH;

TEST(Terminal, ScreenColoursAndKeysOnSixteenColours) {
  SKIP_WITHOUT_TMUX();
  Tmux t(kProgram);
  ASSERT_TRUE(t.wait_for("Open something")) << t.text();
  auto s = t.cells();
  // Shade in BG+/B, the window frame and title in W+/B.
  EXPECT_EQ(describe(s, 1, 0), "'░' 96/44");
  EXPECT_EQ(describe(s, 3, 10), "'╔' 97/44");
  EXPECT_EQ(describe(s, 3, 11), "'[' 97/44");
  EXPECT_EQ(describe(s, 3, 69), "'╗' 97/44");
  EXPECT_EQ(describe(s, 12, 69), "'╝' 97/44");
  EXPECT_EQ(describe(s, 0, 31), "'T' 93/44");
  // The menu bar: item 1 highlighted (N/W), the others with hot letters in GR+/B.
  EXPECT_EQ(describe(s, 10, 15), "'O' 30/47");
  EXPECT_EQ(describe(s, 10, 29), "'S' 93/44");
  EXPECT_EQ(describe(s, 10, 30), "'a' 97/44");
  EXPECT_EQ(describe(s, 10, 58), "'X' 93/44");
  // The message, centred on the last row.
  EXPECT_EQ(describe(s, 24, 32), "'O' 97/44");
  EXPECT_EQ(describe(s, 24, 31), "'░' 96/44");
  EXPECT_EQ(t.display("#{cursor_y} #{cursor_x} #{cursor_flag}"), "10 14 1\n");

  t.keys("Right");
  ASSERT_TRUE(t.wait_cell(10, 29, "S", 30, 47)) << t.text();
  s = t.cells();
  EXPECT_EQ(describe(s, 10, 15), "'O' 93/44");
  EXPECT_TRUE(t.wait_for("Save something"));

  // F1 runs the bound handler: a help window in W+/R over the shade, gone again after a key.
  t.keys("F1");
  ASSERT_TRUE(t.wait_for("[Help]")) << t.text();
  s = t.cells();
  EXPECT_EQ(describe(s, 16, 20), "'╔' 97/41");
  EXPECT_EQ(describe(s, 17, 22), "'A' 97/41");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_cell(16, 20, "░", 96, 44)) << t.text();
  EXPECT_EQ(describe(t.cells(), 10, 29), "'S' 30/47");  // still on item 2

  t.keys("Enter");  // item 2 chosen, the bar reopens on it
  EXPECT_TRUE(t.wait_for("Last choice: 2"));
  t.keys("x");
  ASSERT_TRUE(t.wait_for("status=0")) << t.text();
  EXPECT_EQ(t.display("#{alternate_on}"), "0\n");
}

TEST(Terminal, LoneEscAndControlKeysAreHostKeys) {
  SKIP_WITHOUT_TMUX();
  Tmux t(kProgram);
  ASSERT_TRUE(t.wait_for("Open something"));
  // Ctrl-C is PgDn here (choose the highlighted item), not an interrupt.
  t.keys("End C-c");
  ASSERT_TRUE(t.wait_for("status=0")) << t.text();

  Tmux u(kProgram);
  ASSERT_TRUE(u.wait_for("Open something"));
  auto start = std::chrono::steady_clock::now();
  u.keys("Escape");
  ASSERT_TRUE(u.wait_for("status=0")) << u.text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

TEST(Terminal, SignalsGiveTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    Tmux t(kProgram);
    ASSERT_TRUE(t.wait_for("Open something")) << sig;
    EXPECT_EQ(t.display("#{alternate_on}"), "1\n") << sig;
    // The program is the only child of the pane's shell.
    std::string shell = t.display("#{pane_pid}");
    pid_t child = static_cast<pid_t>(std::atol(run("pgrep -P " + shell).c_str()));
    ASSERT_GT(child, 0) << sig;
    kill(child, sig);
    ASSERT_TRUE(t.wait_for("status=")) << sig << "\n" << t.text();
    EXPECT_EQ(t.display("#{alternate_on}"), "0\n") << sig;
    EXPECT_EQ(t.text().find("Toolkit trial"), std::string::npos) << sig;
    EXPECT_EQ(t.display("#{cursor_flag}"), "1\n") << sig;  // cursor visible again
  }
}

TEST(Terminal, TooSmallTerminalIsRefused) {
  SKIP_WITHOUT_TMUX();
  Tmux t(kProgram, 60, 20);
  ASSERT_TRUE(t.wait_for("status=2")) << t.text();
  EXPECT_NE(t.joined().find("the terminal is 60x20; this program needs at least 80x25"),
            std::string::npos)
      << t.joined();
}

TEST(Terminal, EightColourTerminalShowsBrightAsBold) {
  SKIP_WITHOUT_TMUX();
  Tmux t(kProgram, 80, 25, "xterm");
  ASSERT_TRUE(t.wait_for("Open something")) << t.text();
  auto s = t.cells();
  EXPECT_EQ(describe(s, 3, 10), "'╔' 37/44 bold");
  EXPECT_EQ(describe(s, 10, 29), "'S' 33/44 bold");
  EXPECT_EQ(describe(s, 10, 15), "'O' 30/47");
  t.keys("Escape");
  EXPECT_TRUE(t.wait_for("status=0"));
}

TEST(Headless, ProgramRunsFromAKeyScriptAndLeavesItsScreen) {
  std::string dump = std::string(KALIMOR_BINARY_DIR) + "/tkdemo-headless.txt";
  std::remove(dump.c_str());
  std::string status = run("KALIMOR_SCREEN=headless KALIMOR_KEYS='<Right><Enter>' "
                           "KALIMOR_SCREEN_DUMP=" + dump + " " + kProgram + "; echo $?");
  EXPECT_EQ(status, "0\n");  // the script ran out while the menu waited
  std::string screen = run("cat " + dump);
  EXPECT_NE(screen.find("║ Last choice: 2 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("╔[Kalimor toolkit]═"), std::string::npos) << screen;
  std::remove(dump.c_str());
}

}  // namespace
