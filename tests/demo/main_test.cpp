// The main screen, the swap-trace warning, the menu loop and the closing screen, run headless
// from key scripts with settings from the demo's files, the DIREVA variable and arguments.
#include <cstring>

#include "fixture.h"
#include "host/screen/keyboard.h"
#include "settings/refblock.h"
#include "settings/query.h"

namespace {

using demo_test::Demo;
using host::Item;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The panel with the shipped files and no USER: the user log's DEFAULT entry chooses
// DEFAULT.CFG (F=30, E=0, NOALERT ON).
const char* const kDefaultPanel[9] = {
    "      U: OFF    SQUAWK: OFF  SWAPTRACE: OFF    E: 0        EVAR: DIREVA     ",
    "   INFO: OFF   CGACURS: OFF  STDERR: NULL      F: 30     USERID: USER       ",
    "  XSAFE: OFF   NOALERT: ON    SWAPK: NULL      X: NULL                      ",
    " NOIDLE: OFF  BADCACHE: OFF    XSEG: NULL   DYNF: NULL  NAMES     VALUES    ",
    " SWAPPATH: NULL                                    UDK1:DIREVA  : DIREVA    ",
    " TEMPPATH: NULL                                    UDK2:        : NULL      ",
    "   SERIAL: NULL                                    UDK3:        : NULL      ",
    "  LOGFILE: USER.LOG                                UDK4:        : NULL      ",
    "  CFGFILE: DEFAULT.CFG                             UDK5:        : NULL      "};

TEST_F(Demo, MainScreenInTheColourPalette) {
  run("");  // the script ends at the menu bar
  ASSERT_FALSE(ended());
  EXPECT_EQ(row(0), std::string(16, ' ') + " Kalimor for Clipper 5.2 Demonstration Program " +
                        std::string(17, ' '));
  const std::string& notice = direva::notice_line();
  std::size_t left = (80 - notice.size()) / 2;
  EXPECT_EQ(row(1), std::string(left, ' ') + notice + std::string(80 - left - notice.size(), ' '));
  for (int c : {0, 40, 79}) {
    EXPECT_EQ(colour(0, c), "GR+/B") << c;
    EXPECT_EQ(colour(1, c), "GR+/B") << c;
  }
  EXPECT_EQ(row(2), repeat("░", 80));
  EXPECT_EQ(row(24), repeat("░", 80));
  EXPECT_EQ(colour(24, 0), "BG+/B");
  // Frame, separator and the line on the frame's top edge, all in cFrame.
  EXPECT_EQ(row(3), "░┌Branded with Kalimor for Clipper 5.2" + repeat("─", 40) + "┐░");
  EXPECT_EQ(row(13), "░├" + repeat("─", 76) + "┤░");
  EXPECT_EQ(row(23), "░└" + repeat("─", 76) + "┘░");
  for (int r = 4; r <= 22; ++r) {
    if (r == 13) continue;
    EXPECT_EQ(at(r, 0, 2), "░│") << r;
    EXPECT_EQ(at(r, 78, 2), "│░") << r;
  }
  for (auto [r, c] : {std::pair{3, 1}, {3, 2}, {3, 40}, {13, 1}, {13, 78}, {23, 30}, {10, 1}})
    EXPECT_EQ(colour(r, c), "BG+/B") << r << "," << c;
  // Labels in cNormal, values in cHilite.
  for (int r = 4; r <= 12; ++r) EXPECT_EQ(at(r, 2, 76), kDefaultPanel[r - 4]) << r;
  EXPECT_EQ(colour(4, 8), "W+/B");
  EXPECT_EQ(colour(4, 11), "GR+/B");
  EXPECT_EQ(colour(5, 52), "GR+/B");
  EXPECT_EQ(colour(8, 58), "GR+/B");
  EXPECT_EQ(colour(8, 77), "GR+/B");
  // The menu bar on row 15; item 1 highlighted in the host's default colours, since cNormal
  // has a single entry.
  EXPECT_EQ(at(15, 2, 76), "     Kalimor Information     How To Use the Demo     Edit      eXit         ");
  EXPECT_EQ(colour(15, 6), "W/N");
  EXPECT_EQ(colour(15, 30), "W+/B");
  EXPECT_EQ(colour(15, 2), "GR+/B");
  for (int r : {14, 16, 17}) EXPECT_EQ(at(r, 2, 76), std::string(76, ' ')) << r;
  // The credits block: five lines of 76 characters.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(direva::credits()[i].size(), 76u) << i;
    EXPECT_EQ(at(18 + i, 2, 76), direva::credits()[i]) << i;
    EXPECT_EQ(colour(18 + i, 2), "GR+/B") << i;
    EXPECT_EQ(colour(18 + i, 77), "GR+/B") << i;
  }
  EXPECT_TRUE(term().tones().empty());
}

TEST_F(Demo, AnyParameterSelectsTheMonochromePalette) {
  run("", Item::text("x"));
  EXPECT_EQ(colour(0, 0), "N/W");   // cTitle = cFrame
  EXPECT_EQ(colour(2, 0), "N/W");   // shade
  EXPECT_EQ(colour(3, 1), "N/W");   // frame
  EXPECT_EQ(colour(4, 8), "W/N");   // label
  EXPECT_EQ(colour(4, 11), "W+/N"); // value
  EXPECT_EQ(colour(18, 2), "W+/N"); // credits
  EXPECT_EQ(colour(15, 30), "W/N"); // menu bar
  // A monochrome display gives the monochrome palette without a parameter.
  run("", {}, 25, false);
  EXPECT_EQ(colour(4, 11), "W+/N");
  // So does NO_COLOR with any value; empty, it asks for nothing.
  for (const char* no_color : {"1", "", "0"}) {
    testing_support::ScopedEnv env("NO_COLOR", no_color);
    run("");
    EXPECT_EQ(colour(4, 11), *no_color ? "W+/N" : "GR+/B") << "NO_COLOR=" << no_color;
    EXPECT_EQ(colour(2, 0), *no_color ? "N/W" : "BG+/B") << "NO_COLOR=" << no_color;
  }
}

TEST_F(Demo, PanelShowsSettingsFromTheLogTheFileAndTheVariable) {
  testing_support::ScopedEnv clerk("USER", "clerk");
  testing_support::ScopedEnv var("DIREVA", "F:50;SWAPK:512;TEMPPATH:D:\\TMP");
  run("");
  EXPECT_EQ(at(5, 52, 2), "50");               // DIREVA wins over CLERK.CFG's F=40
  EXPECT_EQ(at(6, 39, 4), "512 ");
  EXPECT_EQ(at(7, 11, 3), "ON ");              // NOIDLE from CLERK.CFG
  EXPECT_EQ(at(8, 13, 8), "C:\\TEMP ");        // SWAPPATH from CLERK.CFG
  EXPECT_EQ(at(9, 13, 7), "D:\\TMP ");
  EXPECT_EQ(at(12, 13, 10), "CLERK.CFG ");
  EXPECT_EQ(at(8, 58, 20), "DIREVA  : CLERK     ");
  EXPECT_EQ(at(6, 26, 3), "OFF");              // NOALERT: DEFAULT.CFG is not read
}

TEST_F(Demo, EveryValueAtItsPlace) {
  dir.write("ALL.CFG",
            testing_support::dos_lines(
                {"U", "INFO", "XSAFE", "SQUAWK", "CGACURS", "BADCACHE", "STDERR=3", "SWAPK=12345",
                 "XSEG=8", "E=1000", "F=40", "X=64", "DYNF=4", "SWAPPATH=C:\\SWAP",
                 "TEMPPATH=D:\\TMP"}));
  // The slots that steer the resolution come branded.
  setup = [] {
    for (auto [slot, text] : {std::pair{km5::EVAR, "MYVAR"}, {km5::USERID, "WHO"},
                              {km5::LOGFILE, "NONE.LOG"}}) {
      km5::store_text(slot, text, std::strlen(text));
      km5::set_flag(slot);
    }
  };
  run("", {}, 25, true, {"direva.exe", "//CFGFILE:ALL.CFG"});
  struct Case {
    const char* keyword;
    int row, col;
    const char* shown;
  } cases[] = {{"U", 4, 11, "ON "},         {"INFO", 5, 11, "ON "},     {"XSAFE", 6, 11, "ON "},
               {"NOIDLE", 7, 11, "OFF"},    {"SWAPPATH", 8, 13, "C:\\SWAP "},
               {"TEMPPATH", 9, 13, "D:\\TMP "}, {"SERIAL", 10, 13, "NULL "},
               {"LOGFILE", 11, 13, "NONE.LOG "}, {"CFGFILE", 12, 13, "ALL.CFG "},
               {"SQUAWK", 4, 26, "ON "},    {"CGACURS", 5, 26, "ON "},  {"NOALERT", 6, 26, "OFF"},
               {"BADCACHE", 7, 26, "ON "},  {"SWAPTRACE", 4, 42, "OFF"}, {"STDERR", 5, 39, "3 "},
               {"SWAPK", 6, 39, "12345 "},  {"XSEG", 7, 39, "8 "},      {"E", 4, 52, "1000 "},
               {"F", 5, 52, "40 "},         {"X", 6, 52, "64 "},        {"DYNF", 7, 52, "4 "},
               {"EVAR", 4, 67, "MYVAR "},   {"USERID", 5, 67, "WHO "}};
  for (const Case& c : cases) {
    EXPECT_EQ(at(c.row, c.col, static_cast<int>(std::strlen(c.shown))), c.shown) << c.keyword;
    EXPECT_EQ(colour(c.row, c.col), "GR+/B") << c.keyword;
  }
}

TEST_F(Demo, UserKeywordsAreCutToTheirColumns) {
  setup = [] {
    std::memcpy(km5::body() + km5::kUdkNamesAt + km5::kUdkNameSize, "LONGKEYWRD", 10);
    std::memcpy(km5::body() + km5::kUdkNamesAt + 2 * km5::kUdkNameSize, "AB        ", 10);
    km5::value_of(Item::text("F"));  // the resolution runs; then values as if branded
    km5::store_text(km5::UDK2, "ABCDEFGHIJ", 10);
    km5::set_flag(km5::UDK2);
    km5::store_text(km5::UDK3, "X", 1);
    km5::set_flag(km5::UDK3);
  };
  run("");
  EXPECT_EQ(at(9, 58, 20), "LONGKEYW: ABCDEFGHIJ");
  EXPECT_EQ(at(10, 58, 20), "AB      : X         ");
}

TEST_F(Demo, SwapTraceWarningWithThreeTones) {
  testing_support::ScopedEnv test("USER", "test");  // TEST.CFG switches SWAPTRACE on
  for (bool mono_param : {false, true}) {
    run("", mono_param ? Item::text("x") : Item{});
    ASSERT_FALSE(ended());
    EXPECT_EQ(at(8, 13, 47), "╔" + repeat("═", 45) + "╗") << mono_param;
    EXPECT_EQ(at(9, 14, 44), std::string(9, ' ') + "You have enabled SwapTrace" + std::string(9, ' '));
    EXPECT_EQ(at(10, 14, 44), std::string(9, ' ') + "Screen Garbage may result!" + std::string(9, ' '));
    EXPECT_EQ(colour(9, 20), "W+/R") << mono_param;  // whatever the palette
    EXPECT_EQ(colour(12, 59), "W+/R");
    EXPECT_EQ(term().tones(), (std::vector<double>{600, 800, 1000}));
    EXPECT_EQ(term().cursor_shape(), 0);
  }
  // Any key closes it; the panel is drawn and the menu waits.
  run("<Space>");
  EXPECT_EQ(at(9, 2, 15), " TEMPPATH: NULL");
  EXPECT_EQ(at(4, 42, 2), "ON");
  EXPECT_EQ(colour(15, 6), "W/N");
  // On a monochrome display the warning is in inverse video.
  run("", {}, 25, false);
  EXPECT_EQ(colour(9, 20), "N/W");
}

TEST_F(Demo, NoWarningWhileSwapTraceIsOff) {
  run("");
  EXPECT_TRUE(term().tones().empty());
  EXPECT_EQ(at(8, 13, 5), "NULL ");
}

TEST_F(Demo, MenuReopensOnTheLastChoice) {
  struct Case {
    const char* keys;
    int col;
  } cases[] = {{"k<Esc>", 6}, {"h<Esc>", 30}, {"e<Esc>", 54}, {"<Right><Enter><Esc>", 30},
               {"<End><Left><Enter><Esc>", 54}, {"<F1><Esc>", 6}};
  for (const Case& c : cases) {
    run(c.keys);
    ASSERT_FALSE(ended()) << c.keys;
    for (int col : {6, 30, 54, 64}) EXPECT_EQ(colour(15, col), col == c.col ? "W/N" : "W+/B") << c.keys << " " << col;
    // Whatever was opened has given back the main screen.
    for (int r = 4; r <= 12; ++r) EXPECT_EQ(at(r, 2, 76), kDefaultPanel[r - 4]) << c.keys << r;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at(18 + i, 2, 76), direva::credits()[i]) << c.keys;
    EXPECT_EQ(row(23), "░└" + repeat("─", 76) + "┘░") << c.keys;
  }
}

TEST_F(Demo, EscAndExitGiveTheSameClosingScreen) {
  for (const char* keys : {"<Esc>", "x", "X", "<End><Enter>", "k<Esc><Esc>"}) {
    run(keys);
    ASSERT_TRUE(ended()) << keys;
    EXPECT_EQ(at(14, 2, 74), " Kalimor for Clipper S'87 was a ground-breaking Clipper utility - and     ");
    // The second line covers the whole menu bar.
    EXPECT_EQ(at(15, 2, 76), " Kalimor for Clipper 5 is even better.  It can solve your toughest     " +
                                 std::string(5, ' ')) << keys;
    EXPECT_EQ(at(16, 2, 74), " environment problems TODAY.  Be smart, safe and secure with Kalimor!     ");
    EXPECT_EQ(colour(15, 10), "GR+/B");
    // The prompt stood on the frame's bottom edge during the wait, and is gone afterwards.
    ASSERT_FALSE(shots.empty()) << keys;
    EXPECT_EQ(shots.front().at(23, 0, 80), "░└" + repeat("─", 24) + "(press any key to continue)" +
                                              repeat("─", 25) + "┘░")
        << shots.front().utf8();
    EXPECT_EQ(row(23), "░└" + repeat("─", 76) + "┘░") << keys;
    EXPECT_EQ(term().cursor_row(), 23);
    EXPECT_EQ(term().cursor_col(), 0);
    // The panel and the credits stay.
    EXPECT_EQ(at(5, 2, 76), kDefaultPanel[1]);
    EXPECT_EQ(at(18, 2, 76), direva::credits()[0]);
  }
}

TEST_F(Demo, KeysTypedBeforeTheClosingPromptAreDiscarded) {
  run("<Esc>kk");
  ASSERT_TRUE(ended());
  EXPECT_EQ(term().pending(), 0u);
  EXPECT_EQ(host::lastkey(), host::key::kEsc);  // the wait took none of them
}

TEST_F(Demo, ClosingScreenOnFiftyRows) {
  run("", {}, 50);
  EXPECT_EQ(row(48), "░└" + repeat("─", 76) + "┘░");
  EXPECT_EQ(row(49), repeat("░", 80));
  EXPECT_EQ(at(8, 2, 76), kDefaultPanel[4]);  // the panel stays at rows 4 to 12
  run("<Esc>", {}, 50);
  ASSERT_TRUE(ended());
  EXPECT_EQ(row(23), "░└" + repeat("─", 76) + "┘░");
  EXPECT_EQ(row(24), repeat("░", 80));
  for (int r = 25; r < 50; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(at(22, 2, 76), direva::credits()[4]);
}

}  // namespace
