// The real direva.exe end to end: headless from a key script, and on a real terminal under
// tmux: the panel, the pages, branding its own file, and a restart that shows the new values.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "demo/fields.h"
#include "support/fixtures.h"
#include "support/terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_command;
using testing_support::Tmux;

const std::string kDireva = DIREVA_PATH;
const std::string kKm5 = KM5_PATH;

#define SKIP_WITHOUT_TMUX() \
  if (!testing_support::have_tmux()) GTEST_SKIP() << "tmux is not installed"

// A folder with the demo's files and a copy of direva.exe, as the demo command lays it out.
class Folder : public ::testing::Test {
 protected:
  Folder() {
    for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "demo/folder"))
      fs::copy_file(e.path(), dir.path() / e.path().filename());
    fs::copy_file(kDireva, dir.path() / "direva.exe");
  }
  // A shell command line that runs direva.exe here, without the variables of the test's run.
  std::string direva(const std::string& env = "", const std::string& args = "") {
    return "cd " + dir.path().string() + " && env -u DIREVA -u CLIPPER -u USER " + env +
           " ./direva.exe " + args;
  }
  std::string show() { return run_command(kKm5 + " show " + (dir.path() / "direva.exe").string()); }

  testing_support::TempDir dir;
};

TEST_F(Folder, HeadlessRunPrintsTheRecordFirstAndLeavesThePanel) {
  std::string dump = (dir.path() / "screen.txt").string();
  std::string out = run_command(direva("KALIMOR_SCREEN=headless KALIMOR_KEYS=\"<Esc>\" KALIMOR_SCREEN_DUMP=" +
                                       dump + " USER=clerk DIREVA=SWAPK:512", "//INFO") +
                                " 2>&1; echo status=$?");
  EXPECT_EQ(out.find("host\tF\t40\n"), 0u) << out;
  EXPECT_NE(out.find("host\tSWAPK\t512\n"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  std::string s = testing_support::read_file(dump);
  EXPECT_NE(s.find("│   INFO: ON    CGACURS: OFF  STDERR: NULL      F: 40     USERID: USER       │"),
            std::string::npos) << s;
  EXPECT_NE(s.find("│  XSAFE: OFF   NOALERT: OFF   SWAPK: 512       X: NULL                      │"),
            std::string::npos) << s;
  EXPECT_NE(s.find("│ environment problems TODAY.  Be smart, safe and secure with Kalimor!     "),
            std::string::npos) << "the closing screen";
}

// Wrong screen settings and an unusable terminal: one line on standard error that starts with
// the program's name, nothing on standard output, status 2, and nothing branded.
TEST_F(Folder, WrongScreenSettingsAreOneMessageAndStatusTwo) {
  struct Case {
    const char* env;
    const char* message;
  } cases[] = {
      {"KALIMOR_SCREEN=headles",
       "KALIMOR_SCREEN is \"headles\"; it must be \"headless\", \"terminal\" or unset"},
      {"KALIMOR_SCREEN=headless KALIMOR_KEYS='e<Nope>'",
       "KALIMOR_KEYS: key script: unknown key <Nope>"},
      {"KALIMOR_SCREEN=headless KALIMOR_KEYS='<Enter'",
       "KALIMOR_KEYS: key script: no '>' after '<'"},
      {"KALIMOR_SCREEN=headless KALIMOR_KEYS='<F11>'",
       "KALIMOR_KEYS: key script: unknown key <F11>"},
      {"KALIMOR_SCREEN=headless KALIMOR_ROWS=24",
       "KALIMOR_ROWS is \"24\"; it must be a number of rows from 25 to 200"},
      {"KALIMOR_SCREEN=headless KALIMOR_ROWS=5O",
       "KALIMOR_ROWS is \"5O\"; it must be a number of rows from 25 to 200"},
      {"KALIMOR_SCREEN=headless KALIMOR_SCREEN_DUMP=no/such/folder/screen.txt",
       "KALIMOR_SCREEN_DUMP: cannot write \"no/such/folder/screen.txt\": No such file or "
       "directory"},
      // A dump that opens but cannot be written at the end fails the run all the same.
      {"KALIMOR_SCREEN=headless KALIMOR_KEYS='<Esc>' KALIMOR_SCREEN_DUMP=/dev/full",
       "KALIMOR_SCREEN_DUMP: cannot write \"/dev/full\": No space left on device"},
      {"KALIMOR_SCREEN=terminal",
       "standard input and output must be a terminal; for a run without a terminal set "
       "KALIMOR_SCREEN=headless"},
  };
  const std::string exe = run_command("cksum < " + (dir.path() / "direva.exe").string());
  for (const Case& c : cases) {
    std::string out = run_command(direva(c.env) + " 2>err.txt </dev/null; echo status=$?");
    EXPECT_EQ(out, "status=2\n") << c.env;
    std::ifstream in(dir.path() / "err.txt");
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err, std::string("direva.exe: ") + c.message + "\n") << c.env;
  }
  // The cancel key in a key script: status 1 and nothing said, even after an edit.
  std::string out =
      run_command(direva("KALIMOR_SCREEN=headless KALIMOR_KEYS='e<Space><Enter><A-C>'") +
                  " 2>&1; echo status=$?");
  EXPECT_EQ(out, "status=1\n");
  EXPECT_EQ(run_command("cksum < " + (dir.path() / "direva.exe").string()), exe);
}

TEST_F(Folder, BrandOnARealTerminalAndSeeItAfterARestart) {
  SKIP_WITHOUT_TMUX();
  {
    Tmux t(direva());
    ASSERT_TRUE(t.wait_for("eXit ")) << t.text();
    // Title and values in cHilite, labels in cNormal, shade and frame in cFrame.
    EXPECT_EQ(t.cell(0, 16), "' ' 93/44");
    EXPECT_EQ(t.cell(0, 17), "'K' 93/44");
    EXPECT_EQ(t.cell(2, 0), "'░' 96/44");
    EXPECT_EQ(t.cell(3, 1), "'┌' 96/44");
    EXPECT_EQ(t.cell(5, 49), "'F' 97/44");
    EXPECT_EQ(t.cell(5, 52), "'3' 93/44");
    EXPECT_EQ(t.row(8), "░│ SWAPPATH: NULL                                    UDK1:DIREVA  : DIREVA    │░");

    // Ctrl-C leaves the edit window as Esc does, and brands nothing.
    const std::string exe = run_command("cksum < " + (dir.path() / "direva.exe").string());
    t.keys("e");
    ASSERT_TRUE(t.wait_for("Space bar toggles entry")) << t.text();
    t.keys("C-c");
    ASSERT_TRUE(t.wait_gone("Space bar toggles entry")) << t.text();
    EXPECT_EQ(t.row(3).find("░┌Branded with"), 0u) << t.text();
    EXPECT_EQ(run_command("cksum < " + (dir.path() / "direva.exe").string()), exe);
    // Edit: past the four switches to SWAPPATH, type a path, PgDn saves; it asks first about
    // the values of DEFAULT.CFG, which Esc keeps out and Enter brands.
    t.keys("e");
    ASSERT_TRUE(t.wait_for("Space bar toggles entry")) << t.text();
    t.keys("Space Enter Enter Enter Enter");
    ASSERT_TRUE(t.wait_gone("Space bar toggles entry")) << t.text();
    t.type("c:\\swap");
    t.keys("PgDn");
    ASSERT_TRUE(t.wait_for("neither typed nor found branded")) << t.text();
    EXPECT_NE(t.text().find("file DEFAULT.CFG: NOALERT=ON E=0 F=30"), std::string::npos)
        << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Space bar toggles entry")) << t.text();
    EXPECT_EQ(t.row(8).find("░║ SWAPPATH: C:\\SWAP "), 0u) << t.row(8);
    t.keys("PgDn");
    ASSERT_TRUE(t.wait_for("neither typed nor found branded")) << t.text();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Sucessfully Branded")) << t.text();
    EXPECT_EQ(t.cell(7, 31), "'S' 97/41");
    EXPECT_NE(t.text().find("Quit and re-start"), std::string::npos);
    // It goes by itself within 2 seconds, and the panel still shows the values of this run.
    ASSERT_TRUE(t.wait_gone("Sucessfully Branded", 4)) << t.text();
    EXPECT_EQ(t.row(8).find("░│ SWAPPATH: NULL "), 0u) << t.row(8);
    EXPECT_EQ(t.row(4).find("░│      U: OFF "), 0u) << t.row(4);
    t.keys("x");
    ASSERT_TRUE(t.wait_for("(press any key to continue)")) << t.text();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("status=0")) << t.text();
    EXPECT_EQ(t.display("#{alternate_on}"), "0\n");
  }
  std::string shown = show();
  EXPECT_NE(shown.find("SWAPPATH    path            set   \"C:\\SWAP\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("U           switch          ON"), std::string::npos) << shown;
  EXPECT_NE(shown.find("F           number          set   \"30\""), std::string::npos) << shown;

  Tmux again(direva());
  ASSERT_TRUE(again.wait_for("eXit ")) << again.text();
  EXPECT_EQ(again.row(8).find("░│ SWAPPATH: C:\\SWAP "), 0u) << again.row(8);
  EXPECT_EQ(again.row(4).find("░│      U: ON "), 0u) << again.row(4);
  again.keys("Escape");
  ASSERT_TRUE(again.wait_for("(press any key to continue)"));
  again.keys("Enter");
  EXPECT_TRUE(again.wait_for("status=0"));
}

TEST_F(Folder, PagesF1AndTheClosingWait) {
  SKIP_WITHOUT_TMUX();
  Tmux t(direva());
  ASSERT_TRUE(t.wait_for("eXit ")) << t.text();
  t.keys("k");
  ASSERT_TRUE(t.wait_for("ESC to exit   F1 for Info)")) << t.text();
  EXPECT_EQ(t.cell(23, 20), "'(' 96/44");
  t.keys("F1");
  ASSERT_TRUE(t.wait_for("────────(↑↓ to View   ESC to exit)──────")) << t.text();
  EXPECT_EQ(t.cell(14, 16), "'K' 93/44");  // the how-to heading in cHilite
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("ESC to exit   F1 for Info)")) << t.text();
  EXPECT_EQ(t.cell(14, 24), "'K' 97/44");  // the information heading in cNormal
  t.keys("Escape");
  ASSERT_TRUE(t.wait_gone("F1 for Info")) << t.text();
  EXPECT_NE(t.text().find("Telephone: none"), std::string::npos);
  // Esc at the menu: the closing screen ends by itself after 4 seconds.
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("(press any key to continue)")) << t.text();
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(t.text().find("environment problems TODAY."), std::string::npos);
  ASSERT_TRUE(t.wait_for("status=0", 8)) << t.text();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(waited, 3.5);
  EXPECT_LT(waited, 5.5);
}

TEST_F(Folder, SwapTraceWarningAndMonochrome) {
  SKIP_WITHOUT_TMUX();
  // A parameter, or NO_COLOR without one, gives the monochrome palette.
  for (auto [env, args] : {std::pair{"USER=test", "mono"}, {"USER=test NO_COLOR=1", ""}}) {
    Tmux t(direva(env, args));
    ASSERT_TRUE(t.wait_for("You have enabled SwapTrace")) << env << "\n" << t.text();
    EXPECT_EQ(t.cell(9, 23), "'Y' 97/41") << env;  // white on red, whatever the palette
    t.keys("Space");
    ASSERT_TRUE(t.wait_gone("You have enabled SwapTrace")) << t.text();
    ASSERT_TRUE(t.wait_for("eXit "));
    EXPECT_EQ(t.cell(4, 8), "'U' 37/40") << env;   // W/N labels
    EXPECT_EQ(t.cell(4, 42), "'O' 97/40") << env;  // W+/N values
    EXPECT_EQ(t.cell(2, 0), "'░' 30/47") << env;   // N/W shade
    t.keys("x Enter");
    EXPECT_TRUE(t.wait_for("status=0"));
  }
}

TEST_F(Folder, BrandingFailsAwayFromItsFolder) {
  SKIP_WITHOUT_TMUX();
  fs::create_directory(dir.path() / "elsewhere");
  Tmux t("cd " + (dir.path() / "elsewhere").string() + " && ../direva.exe");
  ASSERT_TRUE(t.wait_for("eXit ")) << t.text();
  t.keys("e");
  ASSERT_TRUE(t.wait_for("Space bar toggles entry")) << t.text();
  t.keys("PgDn");
  ASSERT_TRUE(t.wait_for("Branding failed")) << t.text();
  EXPECT_EQ(t.cell(7, 33), "'B' 97/41");
  t.keys("Space");
  ASSERT_TRUE(t.wait_gone("Branding failed")) << t.text();
  t.keys("x Enter");
  EXPECT_TRUE(t.wait_for("status=0"));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere/direva.exe"));
}

}  // namespace

namespace {

TEST(Rundemo, WalksThroughTheChainWithTheRealProgram) {
  testing_support::TempDir dir;
  for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "demo/folder"))
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  auto before = run_command("cd " + dir.path().string() + " && ls -l --time-style=+%s.%N && cat *");
  std::string out = run_command("KM5=" + kKm5 + " DIREVA_EXE=" + kDireva + " " +
                                (dir.path() / "rundemo").string() + " 2>&1; echo status=$?");
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  // Each scene shows km5's explanation and then direva.exe's panel.
  for (const char* part : {"   24\tDIREVA\tCLERK\tcfg:CLERK.CFG:5\n",
                           "░│   INFO: OFF   CGACURS: OFF  STDERR: NULL      F: 40     USERID: USER       │░",
                           "░│ SWAPPATH: C:\\TEMP                                 UDK1:DIREVA  : CLERK     │░",
                           "░│      U: OFF    SQUAWK: OFF  SWAPTRACE: ON     E: NULL     EVAR: DIREVA     │░",
                           "F: 60 ", "SWAPPATH: D:\\SWAP ", "F: 45 ", "SWAPPATH: C:\\BRANDED "}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  EXPECT_EQ(out.find("Space bar"), std::string::npos);
  EXPECT_EQ(out.find("SwapTrace"), std::string::npos) << "the warning is closed before the panel is read";
  // Nothing in the folder changed.
  EXPECT_EQ(run_command("cd " + dir.path().string() + " && ls -l --time-style=+%s.%N && cat *"), before);
}

}  // namespace

namespace {

// A program that fails, or ends well but leaves no screen in its dump, ends the walk at once with
// one line that says which, and what the program said.
TEST(Rundemo, FailsClearlyWhenTheProgramLeavesNoScreen) {
  testing_support::TempDir dir;
  for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "demo/folder"))
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  struct Case {
    std::string program, says;
  } cases[] = {
      {kKm5, "km5 failed with status 64\nrundemo:   "},
      {HOSTPROBE_PATH, "hostprobe left no screen in its dump\n"},
  };
  for (const Case& c : cases) {
    std::string out = run_command("KM5=" + kKm5 + " DIREVA_EXE=" + c.program + " " +
                                  (dir.path() / "rundemo").string() + " 2>&1; echo status=$?");
    EXPECT_TRUE(out.ends_with("status=1\n")) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("░"), std::string::npos) << "no panel is shown: " << out;
  }
}

// The columns of a UTF-8 line, one character each.
std::vector<std::string> columns(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(line.substr(i, len));
    i += len;
  }
  return out;
}

std::string fitted(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// In every scene of rundemo, each of the 28 slots that km5 query explains for direva.exe stands
// on the panel of that same direva.exe, where the demo's table of fields puts it. The
// direva.exe beside rundemo has been branded, as the demo's Edit window does, so that its block
// is not the one km5 carries.
TEST(Rundemo, EachSceneShowsTheSameValuesInBothViews) {
  testing_support::TempDir dir;
  for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "demo/folder"))
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  fs::copy_file(kDireva, dir.path() / "direva.exe");
  ASSERT_NE(run_command(kKm5 + " brand direva.exe --new NOIDLE=ON TEMPPATH=C:\\BRANDED UDK2=ABC")
                .find("TEMPPATH"),
            std::string::npos);
  std::string out = run_command("RUNDEMO_SLOTS='.*' KM5=" + kKm5 + " " +
                                (dir.path() / "rundemo").string() + " 2>&1");
  std::vector<std::string> scenes;
  for (std::size_t at = out.find("\n== "); at != std::string::npos;) {
    std::size_t next = out.find("\n== ", at + 1);
    scenes.push_back(out.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  EXPECT_EQ(scenes.size(), 10u) << out;
  int compared = 0;
  for (const std::string& scene : scenes) {
    if (scene.starts_with("== Branded: a copy")) continue;     // the branding itself, no views
    std::vector<std::vector<std::string>> panel;               // screen rows 3 to 12
    std::map<int, std::pair<std::string, std::string>> slots;  // number: name, value
    std::stringstream lines(scene);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("   ░")) panel.push_back(columns(line.substr(3)));
      std::stringstream fields(line.substr(std::min<std::size_t>(3, line.size())));
      std::string number, name, value;
      if (std::getline(fields, number, '\t') && std::getline(fields, name, '\t') &&
          std::getline(fields, value, '\t') && !number.empty() && std::isdigit(number[0]))
        slots[std::stoi(number)] = {name, value};
    }
    const std::string title = scene.substr(0, scene.find('\n'));
    ASSERT_EQ(panel.size(), 10u) << title;
    ASSERT_EQ(slots.size(), 28u) << title;
    auto shown = [&](direva::Place at, std::size_t n) {
      std::string text;
      for (std::size_t c = 0; c < n; ++c)
        text +=
            panel.at(static_cast<std::size_t>(at.row - 3)).at(static_cast<std::size_t>(at.col) + c);
      return text;
    };
    for (const direva::Field& f : direva::kFields) {
      const auto& [name, value] = slots.at(direva::slot_number(f));
      if (direva::is_user_keyword(f)) {
        EXPECT_EQ(shown(f.name_at, 20), fitted(name, 8) + ": " + fitted(value, 10)) << title;
      } else {
        EXPECT_EQ(shown(f.at, value.size()), value) << title << " " << name;
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 9 * 28);
}

}  // namespace

namespace {

// Ctrl-C (a key in raw mode: the menu takes it as PgDn), and SIGINT, SIGTERM, SIGHUP and a crash
// signal sent to the running demo: each time the terminal comes back whole, with echo and
// canonical mode on, the cursor visible and the alternate screen left.
TEST_F(Folder, SignalsAndCtrlCGiveTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  // The terminal's modes after the program, printed by a script (the command is quoted once).
  dir.write("modes.sh", "stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$' | tr '\\n' ' '\n");
  const std::string after = "; sh modes.sh";
  {
    Tmux t(direva() + after);
    ASSERT_TRUE(t.wait_for("eXit")) << t.text();
    t.keys("C-c");  // PgDn at the menu: chooses the highlighted item, the information page
    ASSERT_TRUE(t.wait_for("to View")) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_gone("to View")) << t.text();
    t.keys("x");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("status=0", 8)) << t.text();
    EXPECT_NE(t.text().find("icanon echo"), std::string::npos) << t.text();
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV}) {
    Tmux t(direva() + after);
    ASSERT_TRUE(t.wait_for("eXit")) << sig << t.text();
    ASSERT_EQ(t.display("#{alternate_on}"), "1\n") << sig;
    std::string shell = t.display("#{pane_pid}");
    std::string pid = run_command("pgrep -f -P " + shell + " direva.exe");
    ASSERT_FALSE(pid.empty()) << sig;
    kill(static_cast<pid_t>(std::atol(pid.c_str())), sig);
    ASSERT_TRUE(t.wait_for("status=", 5)) << sig << "\n" << t.text();
    EXPECT_EQ(t.display("#{alternate_on}"), "0\n") << sig;
    EXPECT_EQ(t.display("#{cursor_flag}"), "1\n") << sig;
    EXPECT_NE(t.text().find("icanon echo"), std::string::npos) << sig << "\n" << t.text();
    EXPECT_EQ(t.text().find("eXit"), std::string::npos) << "the demo's screen is gone";
  }
}

}  // namespace

namespace {

// Opens one screen of the demo from the main menu; the text that shows it is open.
struct Screen {
  const char* name;
  const char* keys;  // tmux key names, sent one after the other
  const char* shows;
  const char* hides;  // what must be gone once it is open, or null
  int escapes;        // Esc presses from it to the closing screen
};
const Screen kScreens[] = {
    {"main menu", "", "eXit ", "to View", 1},
    {"information page", "k", "F1 for Info)", "Telephone", 2},
    {"how-to page over the information page", "k F1", "ESC to exit)", "F1 for Info", 3},
    {"edit window, a switch", "e", "Space bar toggles entry", nullptr, 2},
    {"edit window, a text field", "e Enter Enter Enter Enter", "[Branded with Kalimor",
     "Space bar toggles entry", 2},
};

void open_screen(Tmux& t, const Screen& s) {
  ASSERT_TRUE(t.wait_for("eXit ")) << t.text();
  std::string keys = s.keys;
  for (std::size_t at = 0; at < keys.size();) {
    std::size_t end = keys.find(' ', at);
    if (end == std::string::npos) end = keys.size();
    t.keys(keys.substr(at, end - at));
    at = end + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  ASSERT_TRUE(t.wait_for(s.shows)) << s.name << "\n" << t.text();
  if (s.hides) {
    ASSERT_TRUE(t.wait_gone(s.hides)) << s.name << "\n" << t.text();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// From the screen to the closing screen, then a key to end it.
void leave(Tmux& t, const Screen& s) {
  for (int i = 0; i < s.escapes; ++i) {
    t.keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  ASSERT_TRUE(t.wait_for("(press any key to continue)")) << s.name << "\n" << t.text();
  t.keys("Enter");
  EXPECT_TRUE(t.wait_for("status=0")) << s.name << "\n" << t.text();
}

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shrinking the terminal in any screen shows the size notice and no cut rows; whatever sizes it
// goes through, the screen comes back exactly as it was once the terminal has 80x25 again, and
// the program goes on.
TEST_F(Folder, ResizingInEachScreenRepaintsItWhole) {
  SKIP_WITHOUT_TMUX();
  for (const Screen& s : kScreens) {
    Tmux t(direva());
    open_screen(t, s);
    const std::string before = t.text();
    const std::string cursor = t.display("#{cursor_y} #{cursor_x} #{cursor_flag}");
    for (auto [cols, rows] : {std::pair{60, 20}, {100, 24}, {79, 40}}) {
      t.tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
      ASSERT_TRUE(
          t.wait_for("The terminal is " + std::to_string(cols) + "x" + std::to_string(rows)))
          << s.name << "\n"
          << t.text();
      EXPECT_TRUE(t.wait_for("Make it at least 80x25 to go on.")) << t.text();
      EXPECT_EQ(t.text().find("Kalimor"), std::string::npos) << s.name << "\n" << t.text();
    }
    t.keys("Escape");  // dropped at the notice
    t.tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(t.wait_gone("Make it at least")) << s.name << "\n" << t.text();
    ASSERT_TRUE(t.wait_for(s.shows)) << s.name << "\n" << t.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(t.text(), before) << s.name;
    if (cursor.ends_with(" 1\n")) {  // where a hidden cursor stands does not count
      EXPECT_EQ(t.display("#{cursor_y} #{cursor_x} #{cursor_flag}"), cursor) << s.name;
    } else {
      EXPECT_EQ(t.display("#{cursor_flag}"), "0\n") << s.name;
    }
    // Growing beyond 80x25 repaints too, and the keys work again.
    t.tmux("resize-window -x 90 -y 30");
    ASSERT_TRUE(t.wait_for(s.shows)) << s.name << "\n" << t.text();
    leave(t, s);
  }
}

// The closing screen's 4-second wait does not run while the terminal is too small: the program
// waits at the notice, and the wait goes on once the size is back.
TEST_F(Folder, TimedWaitsStandStillWhileTheTerminalIsTooSmall) {
  SKIP_WITHOUT_TMUX();
  Tmux t(direva());
  ASSERT_TRUE(t.wait_for("eXit ")) << t.text();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("(press any key to continue)")) << t.text();
  t.tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(t.wait_for("Make it at least 80x25 to go on.")) << t.text();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_EQ(t.text().find("status="), std::string::npos) << "still waiting\n" << t.text();
  t.tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(t.wait_for("(press any key to continue)")) << t.text();
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(t.wait_for("status=0", 8)) << t.text();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(waited, 1.0) << "the rest of the 4 seconds is waited out";
  EXPECT_LT(waited, 5.0);
}

// Alt-C (Esc then "c" at once) and Ctrl-Break (a zero byte; tmux sends one for C-Space) end the
// program in every screen: status 1, terminal given back, nothing said and nothing branded,
// even with edits made. Esc alone stays Esc, and Ctrl-C stays PgDn (tested above).
TEST_F(Folder, CancelKeyEndsTheProgramInEachScreen) {
  SKIP_WITHOUT_TMUX();
  const std::string exe = bytes_of(dir.path() / "direva.exe");
  dir.write("modes.sh",
            "stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$' | tr '\\n' ' '\n");
  std::vector<std::pair<const Screen*, const char*>> runs{{&kScreens[0], "M-C"}};
  for (const Screen& s : kScreens)
    for (const char* cancel : {"M-c", "C-Space"}) runs.emplace_back(&s, cancel);
  for (auto [s, cancel] : runs) {
    Tmux t(direva() + " 2>err.txt; s=$?; sh modes.sh; (exit $s)");
    open_screen(t, *s);
    if (s->escapes == 2 && std::string(s->name).find("text field") != std::string::npos)
      t.type("C:\\CANCELLED");
    t.keys(cancel);
    ASSERT_TRUE(t.wait_for("status=", 5)) << s->name << " " << cancel << "\n" << t.text();
    EXPECT_NE(t.text().find("status=1"), std::string::npos) << s->name << " " << cancel << "\n"
                                                            << t.text();
    EXPECT_EQ(t.display("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.display("#{cursor_flag}"), "1\n");
    EXPECT_NE(t.text().find("icanon echo"), std::string::npos) << t.text();
    EXPECT_EQ(bytes_of(dir.path() / "err.txt"), "");
  }
  EXPECT_TRUE(bytes_of(dir.path() / "direva.exe") == exe) << "nothing branded";
}

// The cancel key still ends the program while the terminal is too small and the size notice
// stands in place of the screen: status 1, the terminal given back, nothing branded.
TEST_F(Folder, CancelKeyEndsTheProgramAtTheSizeNotice) {
  SKIP_WITHOUT_TMUX();
  const std::string exe = bytes_of(dir.path() / "direva.exe");
  for (const Screen& s : kScreens) {
    for (const char* cancel : {"M-c", "C-Space"}) {
      Tmux t(direva());
      open_screen(t, s);
      t.tmux("resize-window -x 60 -y 20");
      ASSERT_TRUE(t.wait_for("Make it at least 80x25 to go on.")) << s.name << "\n" << t.text();
      t.keys(cancel);
      ASSERT_TRUE(t.wait_for("status=", 5)) << s.name << " " << cancel << "\n" << t.text();
      EXPECT_NE(t.text().find("status=1"), std::string::npos) << s.name << " " << cancel;
      EXPECT_EQ(t.display("#{alternate_on}"), "0\n") << s.name << " " << cancel;
    }
  }
  // The closing screen's timed wait, which stands still at the notice, ends on it too.
  Tmux t(direva());
  ASSERT_TRUE(t.wait_for("eXit ")) << t.text();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("(press any key to continue)")) << t.text();
  t.tmux("resize-window -x 60 -y 20");
  ASSERT_TRUE(t.wait_for("Make it at least 80x25 to go on.")) << t.text();
  t.keys("M-c");
  EXPECT_TRUE(t.wait_for("status=1", 3)) << t.text();
  EXPECT_TRUE(bytes_of(dir.path() / "direva.exe") == exe) << "nothing branded";
}

// A terminal that cannot place the cursor, or one of an unknown type, is refused before
// anything is sent to it: one line, status 2, the terminal's modes and screen as they were.
TEST_F(Folder, DumbAndUnknownTerminalsAreRefusedUntouched) {
  SKIP_WITHOUT_TMUX();
  for (auto [term, reason] : {std::pair{"dumb", "the terminal \"dumb\" cannot place the cursor"},
                              {"no-such-terminal", "unknown terminal type \"no-such-terminal\""},
                              {"", "TERM is not set, so the terminal's type is unknown"}}) {
    Tmux t("stty -g > before.txt; " + direva(std::string("TERM=") + term) +
           " 2>err.txt; s=$?; stty -g > after.txt; (exit $s)");
    ASSERT_TRUE(t.wait_for("status=")) << t.text();
    EXPECT_NE(t.text().find("status=2"), std::string::npos) << t.text();
    EXPECT_EQ(bytes_of(dir.path() / "err.txt"),
              std::string("direva.exe: ") + reason +
                  "; for a run without a terminal set KALIMOR_SCREEN=headless\n");
    EXPECT_EQ(bytes_of(dir.path() / "before.txt"), bytes_of(dir.path() / "after.txt"));
    EXPECT_EQ(t.display("#{alternate_on}"), "0\n");
  }
}

}  // namespace
