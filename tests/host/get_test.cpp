// The form editor on the headless screen: typing under pictures, moving between fields, how
// the form ends, entry conditions, colours, the cursor, stuffed keys and bound handlers.
#include <gtest/gtest.h>

#include <map>

#include "host/screen/backend_headless.h"
#include "host/screen/get.h"
#include "host/screen/keyboard.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"

namespace {

using host::Item;
namespace key = host::key;

class Form : public ::testing::Test {
 protected:
  Form() : owned_(new host::HeadlessBackend()), term_(*owned_), session_(std::move(owned_)) {}

  // An accessor of a string variable.
  static std::function<Item(const Item*)> var(std::string& s) {
    return [&s](const Item* v) {
      if (v) s = v->str();
      return Item::text(s);
    };
  }
  std::string at(int r, int c, std::size_t n) const { return term_.text(r).substr(c, n); }

  std::unique_ptr<host::HeadlessBackend> owned_;
  host::HeadlessBackend& term_;
  host::ScreenSession session_;
};

struct TypeCase {
  const char* picture;
  const char* value;
  const char* keys;
  bool confirm;
  const char* result;
  int last;
};

TEST_F(Form, OneFieldTypedUnderItsPicture) {
  const TypeCase cases[] = {
      {"@K!", "abc       ", "xy<Enter>", true, "XY        ", key::kEnter},
      {"@K!", "abc", "<Right>x<Enter>", true, "AXC", key::kEnter},
      {"@K 9999", "40", "<Enter>", true, "40  ", key::kEnter},
      {"@K 9999", "40", "123<Enter>", true, "123 ", key::kEnter},
      {"@K 9999", "40", "1a2<PgDn>", true, "12  ", key::kPgDn},
      {"@K 9999", "40", "12345<Enter>", true, "1234", key::kEnter},
      {"@K 9999", "40", "1234", false, "1234", '4'},  // typed out of the last field: the end
      {"@K 99999", "", "65535<C-End>", true, "65535", 23},
      {"@!", "abc", "<End>d<PgUp>", true, "ABD", key::kPgUp},
      {"@S8!", "abcdefghij", "<End>k<Enter>", true, "ABCDEFGHIK", key::kEnter},
      {"@KS8!", "abcdefghij", "klm<Enter>", true, "KLM       ", key::kEnter},
      {"", "hello", "<Del><Enter>", true, "ello ", key::kEnter},
      {"", "hello", "<End><BS><Home><Right><BS><Enter>", true, "elo  ", key::kEnter},
      {"", "ab  ", "<Ins>x<Ins>y<Enter>", true, "xyb ", key::kEnter},
      {"", "hello", "xyz<Esc>", true, "hello", key::kEsc},  // cancelled: not assigned
      {"@K!", "abc", "xyz<Esc>", true, "abc", key::kEsc},
  };
  for (const TypeCase& c : cases) {
    host::set(host::setting::kConfirm, Item::logical(c.confirm));
    host::set(host::setting::kInsert, Item::logical(false));
    std::string v = c.value;
    host::GetList gets{host::Get(5, 10, var(v), c.picture)};
    term_.feed(c.keys);
    host::readmodal(gets);
    std::string where = std::string("picture \"") + c.picture + "\" keys " + c.keys;
    EXPECT_EQ(v, c.result) << where;
    EXPECT_EQ(host::lastkey(), c.last) << where;
    EXPECT_EQ(term_.pending(), 0u) << where;
  }
}

TEST_F(Form, ConfirmDecidesWhetherTypingOutMovesOn) {
  for (bool confirm : {false, true}) {
    host::set(host::setting::kConfirm, Item::logical(confirm));
    std::string a = "  ", b = "  ";
    host::GetList gets{host::Get(1, 0, var(a)), host::Get(2, 0, var(b))};
    term_.feed(confirm ? "xyz<Enter><Enter>" : "xyz<Enter>");
    host::readmodal(gets);
    EXPECT_EQ(a, "xy");
    // Confirm on: "z" is refused and only Enter moves on. Off: typing out moves on, and "z"
    // goes into the next field.
    EXPECT_EQ(b, confirm ? "  " : "z ");
    EXPECT_EQ(host::lastkey(), key::kEnter);
    EXPECT_EQ(term_.pending(), 0u);
  }
}

// Three fields; each key script is one walk, and the result is the order of the fields entered
// (as their entry conditions saw them) and the key that ended the form.
struct WalkCase {
  const char* keys;
  const char* entered;
  int last;
  bool exit_setting = false;
};

TEST_F(Form, MovesBetweenFieldsAndEnds) {
  const WalkCase cases[] = {
      {"<Enter><Enter><Enter>", "123", key::kEnter},
      {"<Down><Down><Enter>", "123", key::kEnter},
      {"<Tab><Enter><S-Tab><Up><PgDn>", "12321", key::kPgDn},
      {"<Up><PgUp>", "11", key::kPgUp},                 // Up on the first field stays there
      {"<Down><Down><Down><C-End>", "1233", 23},       // Down on the last field too
      {"<Down><Down><C-Home><Esc>", "1231", key::kEsc},
      {"<Up>", "1", key::kUp, true},                   // SET EXIT: Up on the first ends
      {"<Down><Down><Down>", "123", key::kDown, true},
  };
  for (const WalkCase& c : cases) {
    host::set(host::setting::kExit, Item::logical(c.exit_setting));
    std::string entered, a = "a", b = "b", d = "c";
    auto note = [&entered](char n) {
      return [&entered, n](host::Get&) { return entered += n, true; };
    };
    host::GetList gets{host::Get(1, 0, var(a), "", note('1')),
                       host::Get(2, 0, var(b), "", note('2')),
                       host::Get(3, 0, var(d), "", note('3'))};
    term_.feed(c.keys);
    host::readmodal(gets);
    EXPECT_EQ(entered, c.entered) << "keys " << c.keys;
    EXPECT_EQ(host::lastkey(), c.last) << "keys " << c.keys;
    EXPECT_EQ(term_.pending(), 0u) << "keys " << c.keys;
  }
}

TEST_F(Form, FieldsAreAssignedWhenLeftExceptByEsc) {
  std::string a = "aaa", b = "bbb", d = "ccc";
  std::map<std::string, int> puts;
  auto counted = [&puts](std::string& s, std::string name) {
    return [&s, &puts, name](const Item* v) {
      if (v) s = v->str(), ++puts[name];
      return Item::text(s);
    };
  };
  host::GetList gets{host::Get(1, 0, counted(a, "a")), host::Get(2, 0, counted(b, "b")),
                     host::Get(3, 0, counted(d, "c"))};
  term_.feed("x<Down>y<Up>z<Down><Down>w<Esc>");
  host::readmodal(gets);
  EXPECT_EQ(a, "zaa");  // left twice, both times assigned
  EXPECT_EQ(b, "ybb");
  EXPECT_EQ(d, "ccc");  // left with Esc: not assigned
  EXPECT_EQ(puts["a"], 2);
  EXPECT_EQ(puts["b"], 2);
  EXPECT_EQ(puts["c"], 0);
  EXPECT_EQ(host::lastkey(), key::kEsc);
  EXPECT_EQ(at(3, 0, 3), "ccc");  // the field shows its variable again
}

TEST_F(Form, AFieldWhoseEntryConditionFailsIsSkippedBothWays) {
  std::string a = "aa", b = "bb", d = "cc";
  int asked = 0;
  host::GetList gets{host::Get(1, 0, var(a)),
                     host::Get(2, 0, var(b), "", [&](host::Get&) { return ++asked, false; }),
                     host::Get(3, 0, var(d))};
  term_.feed("<Down>z<Up>y<Enter><Enter>");
  host::readmodal(gets);
  EXPECT_EQ(a, "ya");
  EXPECT_EQ(b, "bb");
  EXPECT_EQ(d, "zc");
  EXPECT_EQ(asked, 3);  // asked every time the cursor was about to enter it
  EXPECT_EQ(host::lastkey(), key::kEnter);
}

TEST_F(Form, NoFieldToEnterEndsAtOnce) {
  std::string a = "a";
  host::GetList gets{host::Get(1, 0, var(a), "", [](host::Get&) { return false; })};
  host::readmodal(gets);
  host::GetList none;
  host::readmodal(none);
  // A field that is not a character value is shown but never entered.
  double n = 5;
  host::GetList numbers{host::Get(1, 0, [&](const Item* v) {
    if (v) n = v->num();
    return Item::number(n);
  })};
  host::readmodal(numbers);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(term_.pending(), 0u);
}

TEST_F(Form, ColoursAndCursorWhileEditing) {
  host::setcolor("W/B,GR+/R,,,BG/N");
  host::setcursor(0);
  std::string a = "first", b = "second";
  host::GetList gets{host::Get(4, 10, var(a)), host::Get(6, 20, var(b), "@S4")};
  EXPECT_EQ(gets[0].colorspec(), "BG/N,GR+/R");
  for (host::Get& g : gets) g.display();
  EXPECT_EQ(at(4, 10, 5), "first");
  EXPECT_EQ(at(6, 20, 5), "seco ");  // four columns of the six
  EXPECT_EQ(term_.colour_at(4, 10), "BG/N");

  std::vector<std::function<void()>> checks = {
      [&] {  // on the first field
        EXPECT_EQ(term_.colour_at(4, 10), "GR+/R");
        EXPECT_EQ(term_.colour_at(4, 14), "GR+/R");
        EXPECT_EQ(term_.colour_at(6, 20), "BG/N");
        EXPECT_EQ(term_.cursor_row(), 4);
        EXPECT_EQ(term_.cursor_col(), 10);
        EXPECT_EQ(term_.cursor_shape(), 1);
        term_.feed("<Down><End>");
      },
      [&] {  // on the second, at its end: scrolled
        EXPECT_EQ(term_.colour_at(4, 10), "BG/N");
        EXPECT_EQ(term_.colour_at(6, 20), "GR+/R");
        EXPECT_EQ(at(6, 20, 5), "cond ");
        EXPECT_EQ(term_.cursor_col(), 23);
        term_.feed("<Ins>");
      },
      [&] {
        EXPECT_EQ(term_.cursor_shape(), 2);  // insert mode
        term_.feed("<Home>");
      },
      [&] {
        EXPECT_EQ(at(6, 20, 5), "seco ");
        EXPECT_EQ(term_.cursor_col(), 20);
        term_.feed("<Enter>");
      },
  };
  std::size_t step = 0;
  term_.on_empty([&](host::HeadlessBackend&) {
    if (step < checks.size()) checks[step++]();
  });
  host::readmodal(gets);
  EXPECT_EQ(step, checks.size());
  EXPECT_EQ(term_.colour_at(6, 20), "BG/N");
  EXPECT_EQ(term_.cursor_shape(), 0);  // given back
  EXPECT_EQ(host::setcursor(), 0);
}

TEST_F(Form, ColordispShowsAndKeepsAColour) {
  std::string a = "ON ";
  host::Get g(4, 10, var(a));
  g.colordisp("w+/r");
  EXPECT_EQ(g.colorspec(), "w+/r");
  EXPECT_EQ(term_.colour_at(4, 10), "W+/R");
  g.set_colorspec("N/W,W+/B");
  g.display();
  EXPECT_EQ(term_.colour_at(4, 10), "N/W");
}

TEST_F(Form, ScoreboardShowsTheInsertState) {
  std::string a = "abc";
  host::GetList gets{host::Get(4, 10, var(a))};
  term_.on_empty([&](host::HeadlessBackend& t) {
    EXPECT_EQ(at(0, 60, 3), "Ins");
    t.feed("<Esc>");
  });
  term_.feed("<Ins>");
  host::readmodal(gets);
  host::set(host::setting::kScoreboard, Item::logical(false));
  host::setpos(0, 60);
  host::dispout("xxx");
  term_.feed("<Ins><Esc>");
  host::readmodal(gets);
  EXPECT_EQ(at(0, 60, 3), "xxx");
}

TEST_F(Form, StuffedKeysAreTypedAndHandlersRunWithTheFieldName) {
  std::string a = "    ", b = "    ";
  std::vector<std::string> readvars;
  host::setkey(key::kF1, [&](const std::vector<Item>& args) {
    readvars.push_back(args[2].str());
    host::setpos(4, 0);
    host::dispout(std::string(80, '#'), "N/W");  // draws over the field
    host::keyboard("zz");
    return Item{};
  });
  host::GetList gets{host::Get(4, 10, var(a), "", {}, "cFirst"),
                     host::Get(5, 10, var(b), "", {}, "cSecond")};
  host::keyboard("ab\r");
  std::string after;
  term_.on_empty([&](host::HeadlessBackend& t) {
    if (!after.empty()) return;
    after = at(4, 8, 8);
    t.feed("<Enter><PgDn>");
  });
  term_.feed("<Up><F1>");
  host::readmodal(gets);
  EXPECT_EQ(readvars, std::vector<std::string>{"CFIRST"});
  EXPECT_EQ(b, "    ");
  EXPECT_EQ(a, "zz  ");
  EXPECT_EQ(after, "##zz  ##");  // the field is drawn again over what the handler left
}

// The entry condition of a switch field: it takes the keyboard itself, toggles the value with
// the space bar, and leaves its way out in the type-ahead buffer for the form.
bool onoff(host::Get& g, std::vector<std::string>& colours, host::HeadlessBackend& term) {
  std::string saved = g.colorspec();
  int cursor = host::setcursor(0);
  for (;;) {
    g.colordisp("w+/r");
    colours.push_back(term.colour_at(g.row(), g.col()));
    int k = host::inkey(0);
    if (k == key::kSpace) {
      g.var_put(Item::text(g.var_get().str() == "OFF" ? "ON " : "OFF"));
    } else if (k == key::kUp || k == key::kDown || k == key::kEnter) {
      g.colordisp(saved);
      host::setcursor(cursor);
      host::keyboard(g.var_get().str() + (k == key::kUp ? '\x05' : '\r'));
      return true;
    } else if (k == key::kPgUp || k == key::kPgDn || k == key::kEsc) {
      g.colordisp(saved);
      host::setcursor(cursor);
      host::keyboard(std::string(1, static_cast<char>(k)));
      return true;
    }
  }
}

class Switches : public Form {
 protected:
  Switches() {
    host::set(host::setting::kConfirm, Item::logical(true));
    auto cond = [this](host::Get& g) { return onoff(g, colours, term_); };
    gets = {host::Get(4, 11, var(u), "", cond, "u"), host::Get(5, 11, var(info), "", cond, "info"),
            host::Get(8, 13, var(path), "@K!", {}, "path")};
    for (host::Get& g : gets) g.display();
  }
  std::string u = "ON ", info = "   ", path = "C:\\TMP    ";
  std::vector<std::string> colours;
  host::GetList gets;
};

TEST_F(Switches, SpaceTogglesAndTheValueIsTypedOverItself) {
  std::vector<std::string> seen;
  term_.on_empty([&](host::HeadlessBackend& t) {
    if (!seen.empty()) return;
    // In the text field: the switches are back in their own colour, with their new values.
    seen = {at(4, 11, 3), term_.colour_at(4, 11), at(5, 11, 3), term_.colour_at(5, 11)};
    t.feed("d:<PgDn>");
  });
  term_.feed("<Space><F1><Enter><Space><Space><Space><Down>");
  bool f1 = false;
  host::setkey(key::kF1, [&](const std::vector<Item>&) { return f1 = true, Item{}; });
  host::readmodal(gets);
  EXPECT_EQ(u, "OFF");
  EXPECT_EQ(info, "OFF");  // spaces, ON, OFF
  EXPECT_EQ(path, "D:        ");
  EXPECT_EQ(host::lastkey(), key::kPgDn);
  EXPECT_FALSE(f1);  // a switch field reads its own keys: F1 does nothing there
  EXPECT_EQ(seen, (std::vector<std::string>{"OFF", "N/W", "OFF", "N/W"}));
  for (const std::string& c : colours) EXPECT_EQ(c, "W+/R");
  EXPECT_EQ(colours.size(), 7u);  // shown once per key read
}

TEST_F(Switches, UpGoesBackAndEscCancels) {
  term_.feed("<Enter><Space><Up><Esc>");
  host::readmodal(gets);
  EXPECT_EQ(u, "ON ");
  EXPECT_EQ(info, "OFF");  // toggled from spaces, typed over and left by Up
  EXPECT_EQ(host::lastkey(), key::kEsc);
  EXPECT_EQ(term_.pending(), 0u);
}

TEST_F(Switches, UpOnTheFirstSwitchAsksItAgain) {
  term_.feed("<Space><Up><Space><Enter><Enter><Enter>");
  host::readmodal(gets);
  EXPECT_EQ(u, "ON ");
  EXPECT_EQ(info, "   ");
  EXPECT_EQ(host::lastkey(), key::kEnter);
}

TEST_F(Switches, PageKeysEndTheFormAndKeepTheToggle) {
  for (const char* k : {"<PgUp>", "<PgDn>"}) {
    u = "ON ";
    term_.feed(std::string("<Space>") + k);
    host::readmodal(gets);
    EXPECT_EQ(u, "OFF") << k;
    EXPECT_EQ(host::lastkey(), host::parse_keys(k)[0]) << k;
    EXPECT_EQ(term_.colour_at(4, 11), "N/W") << k;
  }
}

}  // namespace
