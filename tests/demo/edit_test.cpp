// The edit window run headless: fields where the panel shows the values, the switch toggle,
// the pairs a save hands to KM_BRAND (captured here), the result windows and the Esc paths.
#include <cstring>

#include "fixture.h"
#include "host/screen/keyboard.h"
#include "host/screen/sets.h"
#include "host/screen/screen.h"
#include "settings/query.h"
#include "settings/refblock.h"

namespace {

using demo_test::BrandSpy;
using demo_test::Demo;
using host::Item;
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string times(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// With the shipped folder DEFAULT.CFG is in use: a save asks before it brands its values, and
// Enter says yes.
const std::string kYes = "<Enter>";
// Through all 33 fields with Enter: the last Enter ends the form; then yes to the question.
const std::string kWalk = "e" + times("<Enter>", 31) + kYes;
// To a field by its place in the form (1-33), UDK1's two skipped.
std::string to_field(int n) { return "e" + times("<Enter>", n <= 24 ? n - 1 : n - 3); }

Pairs last_pairs() {
  Pairs out;
  if (BrandSpy::calls.empty()) return out;
  for (const Item& p : BrandSpy::calls.back().at(1).arr())
    out.emplace_back(p.arr().at(0).str(), p.arr().at(1).str());
  return out;
}

// The pairs a save sends with the shipped folder and no USER (DEFAULT.CFG in use), with some
// values changed and further user keywords, in the edit table's order.
Pairs expected(const Pairs& changes = {}, const Pairs& more_keywords = {}) {
  Pairs all = {{"U", "OFF"},      {"INFO", "OFF"},      {"XSAFE", "OFF"},   {"NOIDLE", "OFF"},
               {"SWAPPATH", ""},  {"TEMPPATH", ""},     {"SERIAL", ""},     {"LOGFILE", "USER.LOG"},
               {"CFGFILE", "DEFAULT.CFG"},              {"SQUAWK", "OFF"},  {"CGACURS", "OFF"},
               {"NOALERT", "ON"}, {"BADCACHE", "OFF"},  {"SWAPTRACE", "OFF"}, {"STDERR", ""},
               {"SWAPK", ""},     {"XSEG", ""},         {"E", "0"},         {"F", "30"},
               {"X", ""},         {"DYNF", ""},         {"EVAR", "DIREVA"}, {"USERID", "USER"},
               {"DIREVA", "DIREVA"}};
  for (const auto& [k, v] : changes)
    for (auto& p : all)
      if (p.first == k) p.second = v;
  all.insert(all.end(), more_keywords.begin(), more_keywords.end());
  Pairs out;
  for (const auto& p : all)
    if (!p.second.empty()) out.push_back(p);
  return out;
}

TEST_F(Demo, SaveBrandsDirevaExeWithEveryUsablePair) {
  for (const std::string& keys : {kWalk, "e<PgDn>" + kYes, "e<PgUp>" + kYes}) {
    BrandSpy::calls.clear();
    run(keys);
    ASSERT_EQ(BrandSpy::calls.size(), 1u) << keys;
    const auto& args = BrandSpy::calls.back();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].str(), "direva.exe");
    EXPECT_EQ(args[2].str(), "DIREVA");
    EXPECT_TRUE(args[3].is_logical() && args[3].log());
    EXPECT_EQ(last_pairs(), expected()) << keys;
  }
}

// User-keyword names and values hold 10 characters and SWAPK five digits: a save without edits
// gives them back whole, not cut to the width of their columns.
TEST_F(Demo, SaveWithoutEditsBrandsBackExactlyWhatIsStored) {
  setup = [] {
    std::memcpy(km5::body() + km5::kUdkNamesAt + km5::kUdkNameSize, "LONGKEYWRD", 10);
    km5::value_of(Item::text("F"));
    km5::store_text(km5::UDK2, "ABCDEFGHIJ", 10);
    km5::set_flag(km5::UDK2);
  };
  testing_support::ScopedEnv var("DIREVA", "SWAPK:12345");
  run(kWalk);
  ASSERT_EQ(BrandSpy::calls.size(), 1u);
  EXPECT_EQ(last_pairs(), expected({{"SWAPK", "12345"}}, {{"LONGKEYWRD", "ABCDEFGHIJ"}}));
  // The 8 columns show the start of the 10 characters.
  run("e");
  EXPECT_EQ(at(9, 58, 8), "LONGKEYW");
  EXPECT_EQ(at(9, 68, 8), "ABCDEFGH");
  EXPECT_EQ(at(9, 66, 1), ":");  // the layout keeps its colon
  EXPECT_EQ(at(6, 39, 5), "12345");
}

TEST_F(Demo, ChangeAValueToggleASwitchAndSave) {
  run("e<Space><Enter><Enter><Enter><Enter>c:\\tmp<PgDn>" + kYes);
  ASSERT_EQ(BrandSpy::calls.size(), 1u);
  EXPECT_EQ(last_pairs(), expected({{"U", "ON"}, {"SWAPPATH", "C:\\TMP"}}));
  // The success message stood inside the edit window during the wait.
  ASSERT_FALSE(shots.empty());
  const demo_test::Shot& s = shots.front();
  EXPECT_EQ(s.at(4, 27, 1), "╔");
  EXPECT_EQ(s.at(13, 53, 1), "╝");
  EXPECT_EQ(s.at(7, 31, 19), "Sucessfully Branded");
  EXPECT_EQ(s.at(8, 31, 18), " Quit and re-start");
  EXPECT_EQ(s.at(9, 31, 16), "  to see changes");
  // Afterwards the main screen is back, with the values the program started with.
  EXPECT_EQ(at(3, 1, 38), "┌Branded with Kalimor for Clipper 5.2─");
  EXPECT_EQ(at(4, 2, 12), "      U: OFF");
  EXPECT_EQ(at(8, 2, 16), " SWAPPATH: NULL ");
  EXPECT_EQ(colour(15, 54), "W/N");  // the menu reopens on Edit
}

TEST_F(Demo, NewUserKeywordAndDigitFields) {
  run(to_field(26) + "color<Enter>blue<PgDn>" + kYes);
  EXPECT_EQ(last_pairs(), expected({}, {{"COLOR", "BLUE"}}));
  run(to_field(16) + "1a2b345<PgDn>" + kYes);  // SWAPK takes five digits, nothing else
  EXPECT_EQ(last_pairs(), expected({{"SWAPK", "12345"}}));
  run(to_field(19) + "4<PgDn>" + kYes);  // F: the first character clears the field
  EXPECT_EQ(last_pairs(), expected({{"F", "4"}}));
}

TEST_F(Demo, FailuresShowOneMessage) {
  for (Item result : {Item::number(-2), Item::number(-10), Item{}}) {
    BrandSpy::result = result;
    run("e<PgDn>" + kYes);
    ASSERT_FALSE(shots.empty());
    const demo_test::Shot& s = shots.front();
    EXPECT_EQ(s.at(5, 29, 1), "╔");
    EXPECT_EQ(s.at(9, 51, 1), "╝");
    EXPECT_EQ(s.at(7, 33, 15), "Branding failed");
    EXPECT_EQ(s.utf8().find("Sucessfully"), std::string::npos);
  }
}

TEST_F(Demo, EditWindowLayout) {
  run("e");  // the script ends with the cursor on the first switch field
  EXPECT_EQ(at(3, 1, 40), "╔[Branded with Kalimor for Clipper 5.2]═");
  EXPECT_EQ(at(13, 1, 2), "╚═");
  EXPECT_EQ(at(13, 77, 2), "═╝");
  for (int r = 8; r <= 12; ++r) EXPECT_EQ(at(r, 66, 1), ":") << r;
  EXPECT_EQ(at(7, 58, 18), "NAMES     VALUES  ");
  // Values at the panel's places; NULL and unnamed user keywords as empty fields.
  EXPECT_EQ(at(4, 2, 10), "      U: O");
  EXPECT_EQ(at(5, 31, 12), "STDERR:     ");
  EXPECT_EQ(at(5, 52, 4), "30  ");
  EXPECT_EQ(at(8, 13, 32), std::string(32, ' '));
  EXPECT_EQ(at(8, 58, 8), "DIREVA  ");
  EXPECT_EQ(at(9, 58, 8), std::string(8, ' '));
  EXPECT_EQ(at(9, 68, 8), std::string(8, ' '));
  EXPECT_EQ(at(12, 13, 10), "DEFAULT.CF");  // the switch box covers the rest
  // The switch box.
  EXPECT_EQ(at(11, 24, 25), " Space bar toggles entry ");
  EXPECT_EQ(colour(11, 24), "W+/R");
  EXPECT_EQ(colour(4, 11), "W+/R");
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots.back().cursor_shape, 0);  // while the switch waits for a key
  EXPECT_TRUE(host::set(host::setting::kConfirm).log());
}

TEST_F(Demo, EscBrandsNothingAndEditsStay) {
  // U toggled, SWAPPATH typed and left, TEMPPATH typed, then Esc; then the window again.
  run("e<Space><Enter><Enter><Enter><Enter>c:\\tmp<Enter>d:\\x<Esc>e");
  EXPECT_TRUE(BrandSpy::calls.empty());
  EXPECT_EQ(at(4, 11, 3), "ON ");
  EXPECT_EQ(at(8, 13, 7), "C:\\TMP ");
  EXPECT_EQ(at(9, 13, 5), "     ");  // the field being edited at Esc lost its change
  // Esc on a switch field cancels as well; a later save sends the earlier edits.
  run("e<Space><Esc>e<PgDn>" + kYes);
  ASSERT_EQ(BrandSpy::calls.size(), 1u);
  EXPECT_EQ(last_pairs(), expected({{"U", "ON"}}));
}

TEST_F(Demo, HelpFromATextFieldButNotFromASwitch) {
  run(to_field(5) + "<F1>");
  EXPECT_EQ(at(23, 20, 8), "────────");
  EXPECT_EQ(at(23, 28, 26), "(↑↓ to View   ESC to exit)");
  run(to_field(5) + "<F1><Esc>x<PgDn>" + kYes);  // back in the field, which takes the typing
  EXPECT_EQ(at(23, 20, 20), "────────────────────");
  EXPECT_EQ(last_pairs(), expected({{"SWAPPATH", "X"}}));
  run("e<F1>");  // on a switch F1 is ignored
  EXPECT_EQ(at(23, 28, 26), "──────────────────────────");
  EXPECT_EQ(at(11, 24, 25), " Space bar toggles entry ");
}

// Insert mode switched on in a text field stays on over the switches: the value the form
// types back must not be pushed along inside the full field.
TEST_F(Demo, SwitchesKeepTheirValueInInsertMode) {
  struct Case {
    std::string keys;
    Pairs changes;
  } cases[] = {
      {to_field(5) + "<Ins>" + times("<Enter>", 5) + "<Space><Enter><PgDn>" + kYes,
       {{"SQUAWK", "ON"}}},
      {to_field(5) + "<Ins>" + times("<Enter>", 7) + "<Space><Down><PgDn>" + kYes,
       {{"NOALERT", "OFF"}}},
      {to_field(5) + "<Ins><Up><Space><Up><Space><Enter><PgDn>" + kYes,
       {{"NOIDLE", "ON"}, {"XSAFE", "ON"}}},
  };
  for (const Case& c : cases) {
    BrandSpy::calls.clear();
    run(c.keys);
    EXPECT_EQ(last_pairs(), expected(c.changes)) << c.keys;
  }
}

// A save that would brand values the program only started with (from DEFAULT.CFG, the user log,
// the variable) first lists them by source; Esc goes back to the edit with the typing kept.
TEST_F(Demo, SaveAsksBeforeBrandingValuesFromFiles) {
  testing_support::ScopedEnv var("DIREVA", "X:12");
  steps = {"<Esc>", "<PgDn>", kYes};
  run(to_field(5) + "c:\\tmp<Enter>" + times("<Enter>", 13) + "45<PgDn>");
  ASSERT_GE(shots.size(), 3u);
  const demo_test::Shot& ask = shots[0];
  EXPECT_EQ(ask.at(4, 3, 1), "╔");
  EXPECT_EQ(ask.at(12, 76, 1), "╝");
  EXPECT_EQ(ask.at(5, 4, 69),
            " Saving also brands these, which you neither typed nor found branded:");
  // F was typed over the file's value, SWAPPATH typed: neither is listed.
  EXPECT_EQ(ask.at(6, 5, 70), "user log USER.LOG: CFGFILE=DEFAULT.CFG" + std::string(32, ' '));
  EXPECT_EQ(ask.at(7, 5, 70), "file DEFAULT.CFG: NOALERT=ON E=0" + std::string(38, ' '));
  EXPECT_EQ(ask.at(8, 5, 70), "variable DIREVA: X=12" + std::string(49, ' '));
  EXPECT_EQ(ask.at(11, 4, 61), " Enter: brand them with the rest        Esc: back to the edit");
  // Esc: the edit again, on its first field, with what was typed; nothing branded yet.
  const demo_test::Shot& back = shots[1];
  EXPECT_TRUE(BrandSpy::calls.size() == 1u);  // the one save at the end
  EXPECT_EQ(back.at(11, 24, 25), " Space bar toggles entry ");
  EXPECT_EQ(back.at(8, 13, 7), "C:\\TMP ");
  EXPECT_EQ(back.at(5, 52, 4), "45  ");
  EXPECT_EQ(back.utf8().find("Saving also brands"), std::string::npos);
  EXPECT_EQ(last_pairs(), expected({{"SWAPPATH", "C:\\TMP"}, {"F", "45"}, {"X", "12"}}));
}

// With nothing but typed and branded values the save brands at once, as it always did.
TEST_F(Demo, SaveWithoutFileValuesAsksNothing) {
  std::filesystem::remove(dir.path() / "USER.LOG");
  run(to_field(5) + "c:\\tmp<PgDn>");
  ASSERT_EQ(BrandSpy::calls.size(), 1u);
  EXPECT_EQ(last_pairs()[4], (std::pair<std::string, std::string>("SWAPPATH", "C:\\TMP")));
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots.front().at(7, 31, 19), "Sucessfully Branded");
}

// Ctrl-C leaves the edit window as Esc does, on a switch, in a text field and at the question,
// and saves nothing; PgDn, the same code in the host, still saves.
TEST_F(Demo, CtrlCLeavesTheEditWithoutSaving) {
  for (const std::string& keys :
       {std::string("e<C-C>"), to_field(5) + "c:\\x<C-C>", std::string("e<PgDn><C-C><C-C>")}) {
    BrandSpy::calls.clear();
    run(keys + "e");
    EXPECT_TRUE(BrandSpy::calls.empty()) << keys;
    EXPECT_EQ(at(8, 13, 4), "    ") << keys;  // the field being edited lost its change, as with Esc
    EXPECT_EQ(at(11, 24, 25), " Space bar toggles entry ") << keys;
  }
  run("e<PgDn>" + kYes);
  EXPECT_EQ(BrandSpy::calls.size(), 1u);
}

// ONOFF by itself over a field bound to a string, with the key left for the form.
TEST_F(Demo, SwitchToggleTable) {
  struct Case {
    const char* value;
    const char* keys;
    const char* after;
    const char* typed;  // what the form finds in the type-ahead buffer
  } cases[] = {
      {"OFF", "<Space><Enter>", "ON ", "ON \r"},
      {"ON ", "<Space><Enter>", "OFF", "OFF\r"},
      {"   ", "<Space><Down>", "OFF", "OFF\r"},
      {"OFF", "<Space><Space><Up>", "OFF", "OFF\x05"},
      {"OFF", "<F1>x<Left><Enter>", "OFF", "OFF\r"},
      {"ON ", "<Space><PgDn>", "OFF", "\x03"},
      {"OFF", "<PgUp>", "OFF", "\x12"},
      {"OFF", "<Space><Esc>", "ON ", "\x1b"},
  };
  run("");
  for (const Case& c : cases) {
    std::string value = c.value;
    host::Get get(4, 11, [&value](const Item* v) {
      if (v) value = v->str();
      return Item::text(value);
    });
    std::string before = host::savescreen();
    int cursor = host::setcursor(2);
    term().feed(c.keys);
    EXPECT_TRUE(direva::onoff(get)) << c.keys;
    EXPECT_EQ(value, c.after) << c.value << " " << c.keys;
    std::string typed;
    while (host::nextkey() != 0) typed += static_cast<char>(host::inkey());
    EXPECT_EQ(typed, c.typed) << c.value << " " << c.keys;
    EXPECT_EQ(host::savescreen().substr(10 * 160, 3 * 160), before.substr(10 * 160, 3 * 160))
        << "the box is gone: " << c.keys;
    EXPECT_EQ(host::setcursor(cursor), 2) << c.keys;
  }
}

}  // namespace
