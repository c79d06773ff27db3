// Pictures of the form editor: parsing, and the edit operations of one field without a screen.
#include <gtest/gtest.h>

#include "host/screen/backend_headless.h"
#include "host/screen/picture.h"

namespace {

struct ParseCase {
  const char* text;
  bool clear, upper;
  std::size_t scroll;
  const char* mask;
};

TEST(Picture, Parses) {
  const ParseCase cases[] = {
      {"", false, false, 0, ""},
      {"@K!", true, true, 0, ""},
      {"@!", false, true, 0, ""},
      {"@K 9999", true, false, 0, "9999"},
      {"@K 99999", true, false, 0, "99999"},
      {"@S8!", false, true, 8, ""},
      {"@KS8!", true, true, 8, ""},
      {"@ks12", true, false, 12, ""},
      {"@S", false, false, 0, ""},
      {"@S99999999999999999999", false, false, 9999, ""},  // bounded, no overflow
      {"@R! 99-99", false, true, 0, "99-99"},             // unknown functions pass
      {"9999", false, false, 0, "9999"},
      {"!!AA", false, false, 0, "!!AA"},
      {"@", false, false, 0, ""},
      {"@K ", true, false, 0, ""},
  };
  for (const ParseCase& c : cases) {
    host::Picture p = host::parse_picture(c.text);
    EXPECT_EQ(p.clear_on_type, c.clear) << c.text;
    EXPECT_EQ(p.upper, c.upper) << c.text;
    EXPECT_EQ(p.scroll, c.scroll) << c.text;
    EXPECT_EQ(p.mask, c.mask) << c.text;
  }
}

TEST(Picture, TemplateCharactersTakeTheirKeys) {
  struct Case {
    const char* picture;
    std::size_t pos;
    int key;
    int stored;  // -1 refused
  };
  const Case cases[] = {
      {"9", 0, '5', '5'}, {"9", 0, 'a', -1}, {"9", 0, '-', -1}, {"9", 0, ' ', -1},
      {"#", 0, '-', '-'}, {"#", 0, ' ', ' '}, {"#", 0, 'x', -1},
      {"A", 0, 'q', 'q'}, {"A", 0, '1', -1}, {"N", 0, '1', '1'}, {"N", 0, '.', -1},
      {"X", 0, '.', '.'}, {"!", 0, 'q', 'Q'}, {"!", 0, 0xE4, 0xE4},  // only a-z change case
      {"L", 0, 'y', 'Y'}, {"L", 0, 'x', -1}, {"Y", 0, 'n', 'N'}, {"Y", 0, 't', -1},
      {"9-9", 1, '5', -1},                                           // a literal
      {"@!", 5, 'z', 'Z'}, {"@! 9X", 1, 'z', 'Z'}, {"", 0, 'z', 'z'},
      {"", 0, 31, -1}, {"", 0, 256, -1}, {"", 0, -3, -1}, {"", 0, 255, 255},
  };
  for (const Case& c : cases) {
    std::optional<char> got = host::accept(host::parse_picture(c.picture), c.pos, c.key);
    int stored = got ? static_cast<unsigned char>(*got) : -1;
    EXPECT_EQ(stored, c.stored) << "picture \"" << c.picture << "\" pos " << c.pos << " key "
                                << c.key;
  }
}

// One field driven by a key script: characters typed (overwrite, or insert after <Ins>),
// <Left> <Right> <Home> <End> <Del> <BS>.
struct EditCase {
  const char* picture;
  const char* value;
  const char* keys;
  const char* result;
  std::size_t pos;
  bool full;
};

TEST(FieldBuffer, EditsUnderAPicture) {
  const EditCase cases[] = {
      {"", "hello", "", "hello", 0, false},
      {"", "hello", "J", "Jello", 1, false},
      {"", "hello", "<Del>", "ello ", 0, false},
      {"", "hello", "<End>", "hello", 4, false},            // the last position: no room after
      {"", "hel  ", "<End>", "hel  ", 3, false},            // after the last character
      {"", "     ", "<End>", "     ", 0, false},
      {"", "hello", "<Right><Right><BS>", "hllo ", 1, false},
      {"", "hello", "<BS>", "hello", 0, false},
      {"", "hello", "<Left>", "hello", 0, false},
      {"", "hello", "<Right><Right><Right><Right><Right><Right>", "hello", 4, false},
      {"", "abc", "xyz", "xyz", 2, true},                  // typed out: stays on the last place
      {"", "abc", "xyzw", "xyz", 2, true},                 // ... and takes nothing more
      {"", "abc", "xyz<BS>", "xy ", 2, false},             // Backspace then takes the last
      {"", "abc", "xyz<Left>w", "xwz", 2, false},
      {"", "", "x", "", 0, true},                           // nothing to type into
      {"", "ab  ", "<Ins>x", "xab ", 1, false},
      {"", "ab  ", "<Ins><Right>xy", "axyb", 3, false},
      {"", "abc", "<Ins>x", "xab", 1, false},               // "c" is pushed off the end
      {"@K", "abc", "x", "x  ", 1, false},
      {"@K", "abc", "<Ins>x", "x  ", 1, false},
      {"@K", "abc", "<Right><Left>x", "xbc", 1, false},     // a movement first: no clearing
      {"@K", "abc", "<Del>x", "xc ", 1, false},
      {"@K!", "abc", "xy", "XY ", 2, false},
      {"@!", "abc", "", "ABC", 0, false},                   // upper-cased when loaded
      {"@!", "abc", "<End>d", "ABD", 2, true},
      {"@K 9999", "40", "", "40  ", 0, false},              // padded to the template
      {"@K 9999", "123456", "", "1234", 0, false},          // cut to it
      {"@K 9999", "40", "1a2", "12  ", 2, false},
      {"@K 9999", "40", "a", "40  ", 0, false},             // refused: the field stays
      {"@K 9999", "40", "a7", "7   ", 1, false},
      {"@K 99999", "0", "65535", "65535", 4, true},
      {"99-99", "12345", "", "12-45", 0, false},            // literals stand in their places
      {"99-99", "12345", "9876", "98-76", 4, true},
      {"99-99", "12345", "<Right><Right>", "12-45", 3, false},
      {"99-99", "12345", "<Del>", "24-5 ", 0, false},
      {"99-99", "12345", "<Right><Right><BS>", "14-5 ", 1, false},
      {"99-99", "12345", "<Ins>7", "71-24", 1, false},      // across the literal; "5" drops off
      {"", "ON ", "<Ins>ON ", "ON ", 2, true},               // a value typed over itself
      {"99-99", "12 4 ", "<Ins>7", "71-24", 1, false},
      {"AAA", "   ", "a1b", "ab ", 2, false},
      {"-", "", "x", "-", 0, true},                         // only a literal: nothing to type
  };
  for (const EditCase& c : cases) {
    host::FieldBuffer b(host::parse_picture(c.picture), c.value);
    bool insert = false;
    for (int k : host::parse_keys(c.keys)) {
      switch (k) {
        case 22: insert = !insert; break;
        case 19: b.left(); break;
        case 4: b.right(); break;
        case 1: b.home(); break;
        case 6: b.end(); break;
        case 7: b.del(); break;
        case 8: b.backspace(); break;
        default: b.type(k, insert);
      }
    }
    std::string where = std::string("picture \"") + c.picture + "\" value \"" + c.value +
                        "\" keys " + c.keys;
    EXPECT_EQ(b.text(), c.result) << where;
    EXPECT_EQ(b.pos(), c.pos) << where;
    EXPECT_EQ(b.full(), c.full) << where;
  }
}

TEST(FieldBuffer, ScrollsItsShownColumnsOverALongerValue) {
  host::FieldBuffer b(host::parse_picture("@S4"), "abcdefghij");
  EXPECT_EQ(b.shown(), 4u);
  EXPECT_EQ(b.offset(), 0u);
  for (int i = 0; i < 5; ++i) b.right();
  EXPECT_EQ(b.pos(), 5u);
  EXPECT_EQ(b.offset(), 2u);  // the cursor on the last shown column
  b.left();
  b.left();
  b.left();
  EXPECT_EQ(b.offset(), 2u);  // still in view: no scrolling
  b.left();
  EXPECT_EQ(b.offset(), 1u);
  b.end();
  EXPECT_EQ(b.offset(), 6u);
  b.home();
  EXPECT_EQ(b.offset(), 0u);
  EXPECT_EQ(host::FieldBuffer(host::parse_picture("@S20"), "abc").shown(), 3u);
  EXPECT_EQ(host::FieldBuffer(host::parse_picture("@S0"), "abc").shown(), 3u);
}

// A template that starts with literals puts the first typing place beyond a narrow view.
TEST(FieldBuffer, StartsWithTheCursorInView) {
  host::FieldBuffer b(host::parse_picture("@S1 (999)"), "");
  EXPECT_EQ(b.pos(), 1u);
  EXPECT_EQ(b.offset(), 1u);
}

}  // namespace
