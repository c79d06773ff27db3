// Item texts with hot letters, and the message row.
#include "host/screen/recover.h"
#include "host/screen/sets.h"
#include "tests/toolkit/fixture.h"
#include "toolkit/saycolor.h"

namespace {

using host::Item;

using SayColor = Headless;

// Checks the cells, colours and restored colour setting that item texts and messages leave on a
// headless screen. A tilde takes no cell, so the seven characters here fill only columns 54 to 59,
// with the E at 55 in the fifth colour entry. The later tests cover short and long colour
// settings, odd tildes, the message row and the break out of a sequence.
TEST_F(SayColor, HotLetterInEntryFiveUnderFiveEntries) {
  host::setcolor("BG/B");
  toolkit::saycolor(15, 54, " ~Edit ", "W/N,N/W,N,N,N/W");
  EXPECT_EQ(at(15, 54, 7), " Edit  ");
  EXPECT_EQ(colour(15, 54), "W/N");
  EXPECT_EQ(colour(15, 55), "N/W");
  EXPECT_EQ(colour(15, 56), "W/N");
  EXPECT_EQ(colour(15, 60), "W/N");  // nothing written past the text
  EXPECT_EQ(at(15, 60, 1), " ");
  EXPECT_EQ(host::setcolor(), "BG/B");
}

TEST_F(SayColor, ColourSettingsOfOneFiveAndSixEntries) {
  // Without a fifth entry the hot letter takes the text colour, and an empty setting falls back to
  // W/N.
  struct Case {
    const char* setting;
    const char* text_colour;
    const char* hot_colour;
  } cases[] = {
      {"W+/B", "W+/B", "W+/B"},
      {"W+/B,N/W,N,N,GR+/B", "W+/B", "GR+/B"},
      {"W+/B,N/W,N,N,GR+/B,R/G", "W+/B", "GR+/B"},  // entry 5 and the rest: entry 5 standard
      {"", "W/N", "W/N"},
      {"N/W,", "N/W", "N/W"},
  };
  for (const Case& c : cases) {
    // G/R appears in no case, so a colour wrongly taken from the current setting, or one not put
    // back, would show.
    host::setcolor("G/R");
    toolkit::saycolor(2, 10, " e~Xit ", c.setting);
    EXPECT_EQ(at(2, 10, 6), " eXit ") << c.setting;
    EXPECT_EQ(colour(2, 10), c.text_colour) << c.setting;
    EXPECT_EQ(colour(2, 12), c.hot_colour) << c.setting;
    EXPECT_EQ(host::setcolor(), "G/R") << c.setting;
  }
}

TEST_F(SayColor, TildesNoneTwoAndTrailing) {
  const char* five = "W/N,N/W,N,N,GR+/B";
  toolkit::saycolor(1, 0, "Plain", five);
  EXPECT_EQ(at(1, 0, 6), "Plain ");
  for (int c = 0; c < 5; ++c) EXPECT_EQ(colour(1, c), "W/N") << c;

  toolkit::saycolor(2, 0, "a~b~cd", five);  // neither tilde shown; only the first counts
  // The b in column 1 is hot, while the c after the second tilde stays plain.
  EXPECT_EQ(at(2, 0, 5), "abcd ");
  EXPECT_EQ(colour(2, 1), "GR+/B");
  EXPECT_EQ(colour(2, 2), "W/N");

  toolkit::saycolor(3, 0, "End~", five);  // nothing after the tilde: nothing rewritten
  EXPECT_EQ(at(3, 0, 4), "End ");
  for (int c = 0; c < 4; ++c) EXPECT_EQ(colour(3, c), "W/N") << c;
}

TEST_F(SayColor, MessageRowAndCentring) {
  toolkit::saymessage(std::string("twenty characters!!!"));  // message row 0: nothing
  for (int r = 0; r < 25; ++r) EXPECT_EQ(at(r, 0, 80), std::string(80, ' ')) << r;
  host::set(host::setting::kMessage, Item::number(24));
  toolkit::saymessage(std::nullopt);
  EXPECT_EQ(at(24, 0, 80), std::string(80, ' '));
  host::setcolor("GR+/R");
  toolkit::saymessage(std::string("left"));
  EXPECT_EQ(at(24, 0, 5), "left ");
  EXPECT_EQ(colour(24, 0), "GR+/R");
  host::set(host::setting::kMcenter, Item::logical(true));
  // Twenty characters land in columns 29 to 48, half of 79 - 20 rounded down; the wider slice also
  // checks the blank on both sides.
  toolkit::saymessage(std::string("twenty characters!!!"));
  EXPECT_EQ(at(24, 28, 22), " twenty characters!!! ");
  toolkit::saymessage(std::string(20, ' '));  // blanking lands on the same cells
  EXPECT_EQ(at(24, 29, 20), std::string(20, ' '));
  // By the same sum the text starts about ten columns left of the screen, and what falls outside
  // the row on either side is cut off.
  toolkit::saymessage(std::string(100, 'm'));  // longer than the row: starts left of it
  EXPECT_EQ(at(24, 0, 80), std::string(80, 'm'));
}

TEST_F(SayColor, RecoverErrEndsTheSequence) {
  bool recovered = false;
  // The second block runs only when the first is broken off, so the flag stays false if recovererr
  // simply returns or passes a value that is not nil.
  host::sequence([] { toolkit::recovererr(); }, [&](const Item& v) { recovered = v.is_nil(); });
  EXPECT_TRUE(recovered);
}

}  // namespace
