// Windows: frame, title, colours, and the state put back on close.
#include "host/screen/sets.h"
#include "tests/toolkit/fixture.h"
#include "toolkit/window.h"

namespace {

using host::Item;

using Window = Headless;

struct State {
  std::string screen, colour;
  int shape, row, col;
  bool operator==(const State&) const = default;
};

// A rectangle of a whole-screen image, as savescreen would give it.
std::string rect(const std::string& full, int t, int l, int b, int r) {
  std::string out;
  for (int y = t; y <= b; ++y) out += full.substr((y * 80 + l) * 2, (r - l + 1) * 2);
  return out;
}

State now() {
  return {host::savescreen(), host::setcolor(), host::setcursor(), host::row(), host::col()};
}

TEST_F(Window, DrawsADoubleFrameClearedInsideWithTitle) {
  pattern();
  host::setcolor("W+/B");
  toolkit::WindowRecord w = toolkit::tw_makewnd(3, 1, 13, 78, Item::text("Branded with Kalimor"));
  EXPECT_EQ(term_.utf8(3).substr(0, 4), "D╔");  // pattern, then the corner
  EXPECT_TRUE(term_.utf8(3).starts_with("D╔[Branded with Kalimor]══")) << term_.utf8(3);
  EXPECT_TRUE(term_.utf8(13).starts_with("N╚════")) << term_.utf8(13);
  EXPECT_EQ(at(13, 78, 1), "\xBC");
  EXPECT_EQ(at(8, 2, 76), std::string(76, ' '));
  EXPECT_EQ(at(8, 1, 1), "\xBA");
  EXPECT_EQ(at(8, 78, 1), "\xBA");
  EXPECT_EQ(colour(8, 40), "W+/B");
  EXPECT_EQ(colour(3, 1), "W+/B");
  EXPECT_EQ(host::setcursor(), 1);
  EXPECT_EQ(w.colour, "W+/B");
  toolkit::tw_closwnd(w);
}

TEST_F(Window, ColourArgumentAndTitleOnlyWhenStrings) {
  host::setcolor("GR+/B");
  toolkit::WindowRecord a = toolkit::tw_makewnd(8, 13, 12, 59, Item{}, Item::text("w+/r"));
  EXPECT_EQ(colour(8, 13), "W+/R");
  EXPECT_EQ(host::setcolor(), "W+/R");  // stays in force inside the window
  EXPECT_EQ(at(8, 14, 3), "\xCD\xCD\xCD");
  toolkit::WindowRecord b = toolkit::tw_makewnd(2, 2, 5, 20, Item::number(7), Item::number(1));
  EXPECT_EQ(colour(2, 2), "W+/R");  // a colour that is not a string is ignored
  EXPECT_EQ(at(2, 3, 3), "\xCD\xCD\xCD");
  toolkit::tw_closwnd(b);
  toolkit::tw_closwnd(a);
  EXPECT_EQ(host::setcolor(), "GR+/B");
}

TEST_F(Window, CloseUndoesScreenColourCursorShapeAndPosition) {
  pattern();
  host::setcolor("BG+/B,GR+/R,N,N,W/N");
  host::setcursor(2);
  host::setpos(20, 33);
  State before = now();
  toolkit::WindowRecord w = toolkit::tw_makewnd(5, 10, 15, 60, Item::text("T"), Item::text("I"));
  host::setcolor("R/G");
  host::setcursor(0);
  host::setpos(7, 11);
  host::devout("scribble inside the window");
  host::dispbox(5, 10, 15, 60, host::kBoxSingle);  // over its frame too
  host::scroll(6, 11, 14, 59, 2);
  toolkit::tw_closwnd(w);
  EXPECT_TRUE(now() == before);
  EXPECT_EQ(host::setcolor(), before.colour);
  host::refresh();
  EXPECT_EQ(term_.cursor_shape(), 2);
  EXPECT_EQ(term_.cursor_row(), 20);
  EXPECT_EQ(term_.cursor_col(), 33);
}

TEST_F(Window, NestedWindowsInBothOrders) {
  pattern();
  std::string base = host::savescreen();
  toolkit::WindowRecord outer = toolkit::tw_makewnd(2, 2, 12, 40);
  std::string with_outer = host::savescreen();
  toolkit::WindowRecord inner = toolkit::tw_makewnd(6, 20, 16, 60, Item::text("inner"));
  toolkit::tw_closwnd(inner);
  EXPECT_EQ(host::savescreen(), with_outer);
  toolkit::tw_closwnd(outer);
  EXPECT_EQ(host::savescreen(), base);

  // Outermost first: the outer close wipes the inner window from the outer rectangle; the last
  // close puts back the part of the outer window that the inner one covered.
  outer = toolkit::tw_makewnd(2, 2, 12, 40);
  inner = toolkit::tw_makewnd(6, 20, 16, 60);
  toolkit::tw_closwnd(outer);
  EXPECT_EQ(host::savescreen(2, 2, 12, 40), rect(base, 2, 2, 12, 40));
  toolkit::tw_closwnd(inner);
  std::string after = host::savescreen();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      bool covered = r >= 6 && r <= 12 && c >= 20 && c <= 40;
      EXPECT_EQ(rect(after, r, c, r, c), rect(covered ? with_outer : base, r, c, r, c))
          << "row " << r << " column " << c;
    }
  }
}

}  // namespace
