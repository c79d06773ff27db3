// The demo twice, the C++ direva.exe and the one of the Clipper language on Harbour: each scene
// runs in both under tmux (80x25) with the same keys, and the two screens must agree cell by
// cell, characters and colours, with the cursor where it is shown. The few cells where the two
// hosts differ by their nature are named in the scene, with the reason.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_command;
using testing_support::TermCell;
using testing_support::Tmux;

// Cells that may differ, each for a reason of its host.
enum Allow : unsigned {
  kNone = 0,
  // Harbour's SETCOLOR() always reports five entries ("W+/B,N/W,N/N,N/N,N/W" after
  // SETCOLOR("W+/B")), so its menu items take entry 2 for the light bar and entry 5 for the hot
  // letters, where a one-entry setting gives the default colours and no hot-letter colour. The
  // menu bar's row may differ in colours wherever it shows, in every scene.
  kMenuColours = 1,
  // The viewer's moves are the host's: Harbour's MEMOEDIT moves the cursor to the window's edge
  // before it scrolls, where the C++ viewer scrolls under a cursor that keeps its row.
  kViewerMoves = 2,
  // Keys typed into a full field: Harbour's form editor writes each one over the last position,
  // where the cursor stays; the C++ one drops them. Only the cell under the cursor may differ.
  kFullField = 4,
  // A field narrower than its value ("@S8" on 10 characters) scrolls as its host likes: after
  // "VALUE1" Harbour's shows "LUE1" from offset 2, the C++ one "VALUE1" from the start. The user
  // keyword field under the cursor (columns 58 to 75) and the cursor may differ.
  kScrolledField = 8,
};

struct Scene {
  const char* name;
  std::vector<const char*> keys;  // tmux key names; "=text" is typed as it stands
  const char* shows;              // on the screen once the keys have acted
  const char* gone = nullptr;     // no longer on the screen by then
  unsigned allow = kNone;
  const char* env = "";
  const char* args = "";
  const char* start = "eXit ";  // on the screen before the first key
  bool elsewhere = false;       // started from a folder without direva.exe
  int rows = 25;                // of the terminal, 80 columns wide
};

// clang-format off
const Scene kScenes[] = {
    {"main_screen", {}, "eXit ", nullptr, kMenuColours},
    {"menu_right_right", {"Right", "Right"}, "eXit ", nullptr, kMenuColours},
    {"menu_end_then_left", {"End", "Left"}, "eXit ", nullptr, kMenuColours},
    {"menu_up_wraps", {"Up"}, "eXit ", nullptr, kMenuColours},
    {"menu_printable_key_stays", {"q", "Down"}, "eXit ", nullptr, kMenuColours},
    {"information_page", {"k"}, "F1 for Info)"},
    {"information_by_enter", {"Enter"}, "F1 for Info)"},
    {"information_by_pgdn", {"PgDn"}, "F1 for Info)"},
    {"howto_page", {"h"}, "ESC to exit)──"},
    {"howto_by_f1_at_menu", {"F1"}, "ESC to exit)──"},
    {"howto_over_information", {"k", "F1"}, "ESC to exit)──"},
    {"howto_over_howto", {"h", "Down", "F1"}, "ESC to exit)──"},
    {"information_after_howto", {"k", "F1", "Escape"}, "F1 for Info)"},
    {"menu_after_information", {"k", "Escape"}, "eXit ", "F1 for Info", kMenuColours},
    {"information_scrolled", {"k", "PgDn"}, "F1 for Info)", nullptr, kViewerMoves},
    {"edit_switch_field", {"e"}, "Space bar toggles entry"},
    {"edit_switch_toggled", {"e", "Space"}, "Space bar toggles entry"},
    {"edit_switch_toggled_twice", {"e", "Space", "Space"}, "Space bar toggles entry"},
    {"edit_f1_on_switch_ignored", {"e", "F1"}, "Space bar toggles entry"},
    {"edit_next_switch", {"e", "Space", "Down"}, "Space bar toggles entry"},
    {"edit_path_field", {"e", "Enter", "Enter", "Enter", "Enter"}, "[Branded with",
     "Space bar toggles entry"},
    {"edit_path_typed", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap"}, "C:\\SWAP",
     "Space bar toggles entry"},
    {"edit_path_typed_then_down", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "Down"},
     "C:\\SWAP", "Space bar toggles entry"},
    {"edit_f1_on_path_field", {"e", "Enter", "Enter", "Enter", "Enter", "F1"},
     "ESC to exit)──", "Space bar toggles entry"},
    {"edit_back_from_f1", {"e", "Enter", "Enter", "Enter", "Enter", "F1", "Escape"},
     "[Branded with", "ESC to exit)"},
    {"edit_k_clears_a_path",
     {"e", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "=x"}, "LOGFILE: X ",
     "Space bar toggles entry"},
    {"edit_k_clears_digits",
     {"e", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
      "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "=5"},
     "F: 5 ", "Space bar toggles entry"},
    {"edit_digit_field",
     {"e", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
      "Enter", "Enter", "Enter", "Enter", "Enter", "=12"},
     "[Branded with", "Space bar toggles entry"},
    {"edit_digit_field_refuses_letters",
     {"e", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
      "Enter", "Enter", "Enter", "Enter", "Enter", "=x7"},
     "[Branded with", "Space bar toggles entry"},
    {"edit_user_keyword",
     {"e", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
      "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
      "Enter", "Enter", "Enter", "Enter", "=abc", "Enter", "=value1"},
     "UDK2:ABC", "Space bar toggles entry", kScrolledField},
    {"edit_typed_past_the_end",
     {"e", "Enter", "Enter", "Enter", "Enter", "=abcdefghijklmnopqrstuvwxyz0123456789"},
     "ABCDEFGHIJ", "Space bar toggles entry", kFullField},
    {"edit_esc_keeps_earlier_edits",
     {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "Down", "=d:\\tmp", "Escape", "e"},
     "Space bar toggles entry"},
    {"edit_escape", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "Escape"}, "eXit ",
     "[Branded with", kMenuColours},
    // The folder's DEFAULT.CFG sets slots the user did not type: the save asks first.
    {"save_asks", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "PgDn"},
     "neither typed nor found branded"},
    {"save_asked_then_back", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "PgDn",
                              "Escape"},
     "Space bar toggles entry", "neither typed nor found branded"},
    {"save", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "PgDn", "Enter"},
     "Sucessfully Branded"},
    {"save_from_a_switch", {"e", "Space", "PgDn", "Enter"}, "Sucessfully Branded"},
    {"save_ends_by_itself", {"e", "PgDn", "Enter"}, "eXit ", "Sucessfully Branded",
     kMenuColours},
    // Ctrl-C leaves as Esc does, on a switch, in a text field and at the question.
    {"edit_ctrl_c", {"e", "C-c"}, "eXit ", "[Branded with", kMenuColours},
    {"edit_ctrl_c_in_a_field", {"e", "Enter", "Enter", "Enter", "Enter", "=c:\\x", "C-c"},
     "eXit ", "[Branded with", kMenuColours},
    {"edit_ctrl_c_at_question", {"e", "PgDn", "C-c"}, "Space bar toggles entry",
     "neither typed nor found branded"},
    {"edit_ctrl_c_twice", {"e", "PgDn", "C-c", "C-c"}, "eXit ", "[Branded with", kMenuColours},
    {"failed_save", {"e", "PgDn"}, "Branding failed", nullptr, kNone, "", "", "eXit ", true},
    {"closing_by_exit", {"x"}, "(press any key to continue)"},
    {"closing_by_escape", {"Escape"}, "(press any key to continue)"},
    {"closing_by_hot_key_upper", {"X"}, "(press any key to continue)"},
    {"monochrome", {}, "eXit ", nullptr, kMenuColours, "", "mono"},
    {"monochrome_no_color", {}, "eXit ", nullptr, kMenuColours, "NO_COLOR=1"},
    {"monochrome_howto", {"h"}, "ESC to exit)──", nullptr, kNone, "", "mono"},
    {"monochrome_edit", {"e"}, "Space bar toggles entry", nullptr, kNone, "", "mono"},
    {"monochrome_save_asks", {"e", "PgDn"}, "neither typed nor found branded", nullptr, kNone, "",
     "mono"},
    {"monochrome_save", {"e", "PgDn", "Enter"}, "Sucessfully Branded", nullptr, kNone, "",
     "mono"},
    {"swap_trace_warning", {}, "Screen Garbage may result!", nullptr, kNone, "USER=test", "",
     "You have enabled SwapTrace"},
    {"swap_trace_monochrome", {}, "Screen Garbage may result!", nullptr, kNone, "USER=test",
     "mono", "You have enabled SwapTrace"},
    {"swap_trace_closed", {"Space"}, "eXit ", "SwapTrace", kMenuColours, "USER=test", "",
     "You have enabled SwapTrace"},
    {"clerk_settings", {}, "eXit ", nullptr, kMenuColours, "USER=clerk DIREVA=SWAPK:512",
     "//F:44"},
    {"tall_main_screen", {}, "eXit ", nullptr, kNone, "", "", "eXit ", false, 50},
    {"tall_information", {"k"}, "F1 for Info)", nullptr, kNone, "", "", "eXit ", false, 50},
    {"tall_closing", {"Escape"}, "(press any key to continue)", nullptr, kNone, "", "", "eXit ",
     false, 50},
};
// clang-format on

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

const std::string kCpp = DIREVA_PATH;
const std::string kHarbour = HARBOUR_DIREVA_PATH;

// A folder with the demo's files and one direva.exe.
void lay_out(const fs::path& dir, const std::string& exe) {
  fs::create_directories(dir / "elsewhere");
  for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "demo/folder"))
    fs::copy_file(e.path(), dir / e.path().filename());
  fs::copy_file(exe, dir / "direva.exe");
}

std::string command(const fs::path& dir, const Scene& s) {
  std::string where = s.elsewhere ? (dir / "elsewhere").string() : dir.string();
  return "cd " + where + " && env -u DIREVA -u CLIPPER -u USER -u NO_COLOR " + s.env + " " +
         (s.elsewhere ? "../direva.exe " : "./direva.exe ") + s.args;
}

void send(Tmux& t, const std::string& key) {
  if (key.starts_with("="))
    t.type(key.substr(1));
  else
    t.keys(key);
}

std::string describe(const TermCell& c) {
  return "'" + c.ch + "' " + std::to_string(c.fg) + "/" + std::to_string(c.bg) +
         (c.bold ? " bold" : "");
}

struct Place {
  int row = -1, col = -1;
};

bool allowed(unsigned allow, int r, int c, const TermCell& a, const TermCell& b, Place at) {
  allow |= kMenuColours;
  if ((allow & kFullField) && r == at.row && c == at.col) return true;
  if ((allow & kScrolledField) && r == at.row && c >= 58 && c <= 75) return true;
  if ((allow & kMenuColours) && r == 15 && c >= 6 && c <= 70 && a.ch == b.ch) return true;
  if ((allow & kViewerMoves) && r >= 14 && r <= 22 && c >= 2 && c <= 77) return true;
  return false;
}

// Where the cursor stands, or "hidden": the place of a hidden cursor does not count.
std::string cursor(Tmux& t) {
  std::string s = t.display("#{cursor_flag} #{cursor_y} #{cursor_x}");
  return s.starts_with("0") ? "hidden" : s.substr(2);
}

Place cursor_place(Tmux& t) {
  std::stringstream in(t.display("#{cursor_y} #{cursor_x}"));
  Place p;
  in >> p.row >> p.col;
  return p;
}

// The cells where the two screens differ beyond what the scene allows, one line each.
std::vector<std::string> differences(const std::vector<std::vector<TermCell>>& a,
                                     const std::vector<std::vector<TermCell>>& b, unsigned allow,
                                     Place cursor, int rows) {
  std::vector<std::string> out;
  const TermCell blank{" "};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      auto cell = [&](const auto& rows) {
        return r < static_cast<int>(rows.size()) && c < static_cast<int>(rows[r].size())
                   ? rows[r][c]
                   : blank;
      };
      TermCell x = cell(a), y = cell(b);
      if (x.ch == y.ch && x.fg == y.fg && x.bg == y.bg && x.bold == y.bold) continue;
      if (allowed(allow, r, c, x, y, cursor)) continue;
      out.push_back("(" + std::to_string(r) + "," + std::to_string(c) + ") C++ " + describe(x) +
                    ", Harbour " + describe(y));
    }
  }
  return out;
}

// Two folders, one for each demo.
class BothDemos : public ::testing::Test {
 protected:
  void SetUp() override {
    lay_out(dir.path() / "cpp", kCpp);
    lay_out(dir.path() / "harbour", kHarbour);
  }
  testing_support::TempDir dir;
};
class Scenes : public BothDemos, public ::testing::WithParamInterface<Scene> {};

// Runs the keys in both demos, one key at a time in step.
void play(Tmux& cpp, Tmux& hb, const Scene& s) {
  for (Tmux* t : {&cpp, &hb}) ASSERT_TRUE(t->wait_for(s.start)) << s.name << "\n" << t->text();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const char* k : s.keys) {
    send(cpp, k);
    send(hb, k);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  for (Tmux* t : {&cpp, &hb}) {
    ASSERT_TRUE(t->wait_for(s.shows)) << s.name << "\n" << t->text();
    if (s.gone) {
      ASSERT_TRUE(t->wait_gone(s.gone)) << s.name << "\n" << t->text();
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

void compare(Tmux& cpp, Tmux& hb, const Scene& s) {
  std::vector<std::string> diff =
      differences(cpp.cells(), hb.cells(), s.allow, cursor_place(cpp), s.rows);
  std::string listed;
  for (std::size_t i = 0; i < diff.size() && i < 20; ++i) listed += diff[i] + "\n";
  EXPECT_TRUE(diff.empty()) << diff.size() << " cells differ in " << s.name << ":\n"
                            << listed << "C++:\n"
                            << cpp.text() << "Harbour:\n"
                            << hb.text();
  if (!(s.allow & (kViewerMoves | kScrolledField))) {
    EXPECT_EQ(cursor(cpp), cursor(hb)) << s.name;
  }
}

TEST_P(Scenes, Same) {
  const Scene& s = GetParam();
  Tmux cpp(command(dir.path() / "cpp", s), 80, s.rows);
  Tmux hb(command(dir.path() / "harbour", s), 80, s.rows);
  play(cpp, hb, s);
  if (HasFatalFailure()) return;
  compare(cpp, hb, s);
}

INSTANTIATE_TEST_SUITE_P(Harbour, Scenes, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// A save brands the same slots into both files, and both show them after a restart.
TEST_F(BothDemos, SaveThenRestart) {
  const Scene edit{"save",
                   {"e", "Space", "Enter", "Enter", "Enter", "Enter", "=c:\\swap", "PgDn", "Enter"},
                   "Sucessfully Branded"};
  {
    Tmux cpp(command(dir.path() / "cpp", edit));
    Tmux hb(command(dir.path() / "harbour", edit));
    play(cpp, hb, edit);
    if (HasFatalFailure()) return;
  }
  auto show = [&](const char* which) {
    std::string out =
        run_command("cd " + (dir.path() / which).string() + " && " + KM5_PATH + " show direva.exe");
    return out.substr(out.find('\n') + 1);  // past the line with the file offset
  };
  EXPECT_NE(show("cpp").find("C:\\SWAP"), std::string::npos) << show("cpp");
  EXPECT_EQ(show("cpp"), show("harbour"));
  const Scene again{"restart", {}, "C:\\SWAP", nullptr, kMenuColours};
  Tmux cpp(command(dir.path() / "cpp", again));
  Tmux hb(command(dir.path() / "harbour", again));
  play(cpp, hb, again);
  if (HasFatalFailure()) return;
  compare(cpp, hb, again);
}

// A terminal smaller than 80x25: both refuse with the same line and status 2.
TEST_F(BothDemos, TerminalTooSmall) {
  for (auto [cols, rows] : {std::pair{79, 25}, {80, 24}, {60, 20}}) {
    const Scene s{"small", {}, ""};
    Tmux cpp(command(dir.path() / "cpp", s), cols, rows);
    Tmux hb(command(dir.path() / "harbour", s), cols, rows);
    for (Tmux* t : {&cpp, &hb}) ASSERT_TRUE(t->wait_for("status=")) << t->text();
    std::string size = std::to_string(cols) + "x" + std::to_string(rows);
    EXPECT_NE(cpp.joined().find("direva.exe: the terminal is " + size +
                                "; this program needs at least 80x25"),
              std::string::npos)
        << cpp.joined();
    EXPECT_EQ(cpp.joined(), hb.joined()) << size;
  }
}

// The end of a run, by the closing screen or by the cancel key Alt-C at the menu: both give the
// terminal back in its modes with the screen from before, with the same status, saying nothing.
TEST_F(BothDemos, EndAndCancelGiveTheTerminalBack) {
  for (auto keys : {std::vector<const char*>{"Escape", "Enter"}, {"M-c"}}) {
    const Scene s{"end", keys, ""};
    auto run = [&](const char* which) {
      Tmux t("echo before; " + command(dir.path() / which, s) +
             " 2>err.txt; s=$?; cat err.txt; stty -a | grep -o -- -*icanon; (exit $s)");
      EXPECT_TRUE(t.wait_for("eXit ")) << t.text();
      for (const char* k : keys) {
        t.keys(k);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
      }
      EXPECT_TRUE(t.wait_for("status=")) << t.text();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return t.text() + t.display("#{alternate_on} #{cursor_flag}");
    };
    std::string cpp = run("cpp");
    EXPECT_NE(cpp.find("before\n"), std::string::npos) << cpp;
    EXPECT_NE(cpp.find("\nicanon\n"), std::string::npos) << cpp;
    EXPECT_EQ(run("harbour"), cpp) << keys.front();
  }
}

// A terminal made smaller in any screen: both show the same notice; at 80x25 again, and larger,
// both screens come back as they were.
TEST_F(BothDemos, ResizedTerminal) {
  const Scene screens[] = {
      {"main", {}, "eXit "},
      {"information", {"k"}, "F1 for Info)"},
      {"switch", {"e"}, "Space bar toggles entry"},
      {"text field",
       {"e", "Enter", "Enter", "Enter", "Enter"},
       "[Branded with",
       "Space bar toggles entry"},
  };
  for (const Scene& s : screens) {
    Tmux cpp(command(dir.path() / "cpp", s));
    Tmux hb(command(dir.path() / "harbour", s));
    play(cpp, hb, s);
    if (HasFatalFailure()) return;
    for (auto [cols, rows] : {std::pair{60, 20}, {79, 40}}) {
      const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
      for (Tmux* t : {&cpp, &hb}) {
        t->tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
        EXPECT_TRUE(t->wait_for("The terminal is " + size + ".")) << s.name << "\n" << t->text();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(hb.text(), cpp.text()) << s.name << " " << size;
    }
    for (auto [cols, rows] : {std::pair{80, 25}, {90, 30}}) {
      for (Tmux* t : {&cpp, &hb}) {
        t->tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
        EXPECT_TRUE(t->wait_for(s.shows)) << s.name << "\n" << t->text();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      compare(cpp, hb, s);
    }
  }
}

// The closing screen's 4-second wait stands still at the size notice in both, and the rest of it
// is waited out once the terminal has its size again.
TEST_F(BothDemos, TimedWaitStandsStillAtTheNotice) {
  for (const char* which : {"cpp", "harbour"}) {
    const Scene s{"closing", {"Escape"}, "(press any key to continue)"};
    Tmux t(command(dir.path() / which, s));
    ASSERT_TRUE(t.wait_for("eXit ")) << which << "\n" << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for(s.shows)) << which << "\n" << t.text();
    t.tmux("resize-window -x 70 -y 20");
    ASSERT_TRUE(t.wait_for("Make it at least 80x25 to go on.")) << which << "\n" << t.text();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(t.text().find("status="), std::string::npos) << which << " still waits";
    t.tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(t.wait_for(s.shows)) << which << "\n" << t.text();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.wait_for("status=0", 8)) << which << "\n" << t.text();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(waited, 1.0) << which;
    EXPECT_LT(waited, 5.0) << which;
  }
}

// A signal that ends either demo gives the terminal back alike: its modes, the cursor, the
// screen from before, and the signal's status.
TEST_F(BothDemos, SignalsGiveTheTerminalBack) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV}) {
    auto run = [&](const char* which) {
      const Scene s{"signal", {}, "eXit "};
      Tmux t("echo before; " + command(dir.path() / which, s) +
             "; s=$?; stty -a | grep -o -- -*icanon; (exit $s)");
      EXPECT_TRUE(t.wait_for("eXit ")) << which << "\n" << t.text();
      std::string pid = run_command("pgrep -f -P " + t.display("#{pane_pid}") + " direva.exe");
      EXPECT_FALSE(pid.empty()) << which;
      kill(static_cast<pid_t>(std::atol(pid.c_str())), sig);
      EXPECT_TRUE(t.wait_for("status=")) << which << "\n" << t.text();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // The shell's own line names the process and its command, which differ.
      std::string text = t.text(), kept;
      for (const char* line : {"\nicanon\n", "\n-icanon\n", "before\n"})
        if (text.find(line) != std::string::npos) kept += line;
      kept += text.substr(text.find("status="), 10);
      return kept + t.display("#{alternate_on} #{cursor_flag}");
    };
    std::string cpp = run("cpp");
    EXPECT_NE(cpp.find("\nicanon\n"), std::string::npos) << sig << "\n" << cpp;
    EXPECT_EQ(run("harbour"), cpp) << sig;
  }
}

}  // namespace
