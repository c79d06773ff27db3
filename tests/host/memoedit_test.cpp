// The read-only viewer: wrapping, the keys that move through the text, and repainting after a
// bound handler.
#include <gtest/gtest.h>

#include "host/screen/backend_headless.h"
#include "host/screen/keyboard.h"
#include "host/screen/memoedit.h"
#include "host/screen/screen.h"

namespace {

using host::Item;

struct WrapCase {
  std::string text;
  int width;
  std::vector<std::string> lines;
};

TEST(Wrap, LinesBreakAtWordsWithinTheWidth) {
  const WrapCase cases[] = {
      {"", 10, {""}},
      {"abc\r\ndef", 10, {"abc", "def"}},
      {"abc\r\n", 10, {"abc", ""}},
      {"abc\r\n\r\ndef", 10, {"abc", "", "def"}},
      {"unix\nline", 10, {"unix", "line"}},
      {"soft\x8D\nbreak", 10, {"soft", "break"}},
      {"lone\rcr", 10, {"lone\rcr"}},
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      {"the quick brown", 9, {"the quick", "brown"}},     // a word that ends at the width fits
      {"abcdefghij klm", 10, {"abcdefghij", "klm"}},      // the space just past the width
      {"aaa   bbbbbbbbb", 10, {"aaa", "bbbbbbbbb"}},       // spaces at the break go
      {"abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"   abcdefghijklm", 10, {"   abcdefg", "hijklm"}},  // only leading spaces: cut
      {"word word        ", 10, {"word word"}},       // trailing spaces make no line
      {"word       ", 4, {"word"}},
      {"a\tb\tcd\te", 20, {"a   b   cd  e"}},
      {"xyz", 0, {"x", "y", "z"}},
  };
  for (const WrapCase& c : cases)
    EXPECT_EQ(host::wrap_text(c.text, c.width), c.lines)
        << "text \"" << c.text << "\" width " << c.width;
}

class Viewer : public ::testing::Test {
 protected:
  Viewer() : owned_(new host::HeadlessBackend()), term_(*owned_), session_(std::move(owned_)) {}

  // Lines "line 1" to "line n", CR LF between them.
  static std::string numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + (i < n ? "\r\n" : "");
    return s;
  }
  // What the viewer shows in its region rows 10 to 14, columns 5 to 24, on the given row.
  std::string shown(int r) const { return term_.text(10 + r).substr(5, 20); }
  static std::string pad(std::string s) { return s.resize(20, ' '), s; }

  std::unique_ptr<host::HeadlessBackend> owned_;
  host::HeadlessBackend& term_;
  host::ScreenSession session_;
};

TEST_F(Viewer, ShowsTheTextInItsRegionInTheStandardColour) {
  host::setpos(0, 0);
  host::dispout(std::string(80, 'x'));
  for (int r = 9; r <= 15; ++r) {
    host::setpos(r, 0);
    host::dispout(std::string(80, '.'));
  }
  host::setcolor("GR+/B,W/R");
  term_.feed("<Esc>");
  host::memoedit_view("first line\r\nsecond and a much longer one", 10, 5, 14, 24);
  EXPECT_EQ(shown(0), pad("first line"));
  EXPECT_EQ(shown(1), pad("second and a much"));
  EXPECT_EQ(shown(2), pad("longer one"));
  EXPECT_EQ(shown(3), pad(""));
  EXPECT_EQ(shown(4), pad(""));
  EXPECT_EQ(term_.colour_at(10, 5), "GR+/B");
  EXPECT_EQ(term_.colour_at(14, 24), "GR+/B");
  EXPECT_EQ(term_.text(10).substr(0, 5), ".....");   // nothing outside the region
  EXPECT_EQ(term_.text(10).substr(25, 5), ".....");
  EXPECT_EQ(term_.text(9), std::string(80, '.'));
  EXPECT_EQ(term_.text(15), std::string(80, '.'));
  EXPECT_EQ(term_.colour_at(9, 5), "W/N");
  EXPECT_EQ(host::lastkey(), host::key::kEsc);
  EXPECT_EQ(term_.pending(), 0u);
}

TEST_F(Viewer, TextIsNeverChangedByTypingAndCtrlWEnds) {
  term_.feed("abc<Del><BS><Enter><C-End>");
  host::memoedit_view("keep me", 10, 5, 14, 24);
  EXPECT_EQ(shown(0), pad("keep me"));
  EXPECT_EQ(shown(1), pad(""));
  EXPECT_EQ(term_.pending(), 0u);
}

struct MoveCase {
  const char* keys;
  const char* top_line;  // the first row of the region
  int cursor_row, cursor_col;  // in the region
};

TEST_F(Viewer, KeysMoveThroughTheText) {
  // 12 lines in a 5-row window: the text can scroll until "line 8" is at the top.
  const MoveCase cases[] = {
      {"", "line 1", 0, 0},
      {"<Down><Down>", "line 3", 0, 0},
      {"<Down><Up><Up>", "line 1", 0, 0},
      {"<PgDn>", "line 6", 0, 0},
      {"<PgDn><PgDn>", "line 8", 0, 0},
      {"<PgDn><PgDn><PgDn>", "line 8", 4, 0},           // at the end the cursor goes down
      {"<PgDn><PgDn><Down><Down><Down><Down><Down><Down>", "line 8", 4, 0},
      {"<PgDn><PgDn><Down><Up>", "line 7", 1, 0},
      {"<PgDn><PgUp>", "line 1", 0, 0},
      {"<PgUp>", "line 1", 0, 0},
      {"<C-PgDn>", "line 8", 4, 7},                      // the end of "line 12"
      {"<C-PgDn><C-PgUp>", "line 1", 0, 0},
      {"<C-PgDn><C-Home>", "line 8", 0, 0},
      {"<End>", "line 1", 0, 6},
      {"<End><Home>", "line 1", 0, 0},
      {"<Right><Right><Right>", "line 1", 0, 3},
      {"<Right><Left><Left>", "line 1", 0, 0},
      {"<PgDn><PgDn><PgDn><Up>", "line 7", 4, 0},
  };
  for (const MoveCase& c : cases) {
    term_.feed(std::string(c.keys) + "<Esc>");
    host::memoedit_view(numbered(12), 10, 5, 14, 24);
    EXPECT_EQ(shown(0), pad(c.top_line)) << "keys " << c.keys;
    EXPECT_EQ(term_.cursor_row(), 10 + c.cursor_row) << "keys " << c.keys;
    EXPECT_EQ(term_.cursor_col(), 5 + c.cursor_col) << "keys " << c.keys;
  }
}

TEST_F(Viewer, ShortTextDoesNotScroll) {
  term_.feed("<Down><Down><Down><Down><PgDn><C-PgDn><Esc>");
  host::memoedit_view(numbered(3), 10, 5, 14, 24);
  EXPECT_EQ(shown(0), pad("line 1"));
  EXPECT_EQ(term_.cursor_row(), 12);  // on the last line, not below it
  EXPECT_EQ(term_.cursor_col(), 11);
}

TEST_F(Viewer, RightEndOfTheRegionHoldsTheCursor) {
  term_.feed("<End><Esc>");
  host::memoedit_view(std::string(20, 'a'), 10, 5, 14, 24);
  EXPECT_EQ(term_.cursor_col(), 24);
}

TEST_F(Viewer, RepaintsItsRegionAfterABoundHandler) {
  host::setcolor("W+/B");
  std::vector<std::string> handled;
  host::setkey(host::key::kF1, [&](const std::vector<Item>& args) {
    handled.push_back(args[0].str());
    // Draws over the viewer and leaves its own colour behind.
    host::setcolor("N/W");
    for (int r = 10; r <= 14; ++r) {
      host::setpos(r, 0);
      host::dispout(std::string(80, '#'));
    }
    host::setpos(0, 0);
    return Item{};
  });
  std::string before;
  term_.on_empty([&](host::HeadlessBackend& t) {
    if (!before.empty()) return;
    before = host::savescreen(10, 5, 14, 24);
    t.feed("<Esc>");
  });
  term_.feed("<PgDn><Right><F1>");
  host::memoedit_view(numbered(12), 10, 5, 14, 24);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], "TESTBODY");
  EXPECT_EQ(host::savescreen(10, 5, 14, 24), before);  // the same cells, colours included
  EXPECT_EQ(shown(0), pad("line 6"));
  EXPECT_EQ(term_.colour_at(12, 5), "W+/B");
  EXPECT_EQ(term_.cursor_row(), 10);
  EXPECT_EQ(term_.cursor_col(), 6);
}

TEST_F(Viewer, NestedViewerReturnsToTheOuterOneWhereItWas) {
  // The how-to page over the information page: the inner viewer saves and restores what it
  // covers, and Esc in it leaves the outer viewer at its place.
  host::setkey(host::key::kF1, [&](const std::vector<Item>&) {
    std::string saved = host::savescreen(10, 5, 14, 24);
    host::memoedit_view("inner text", 10, 5, 14, 24);
    host::restscreen(10, 5, 14, 24, saved);
    return Item{};
  });
  std::vector<std::string> rows;
  term_.on_empty([&](host::HeadlessBackend& t) {
    if (rows.size() == 0) {
      rows.push_back(shown(0));
      t.feed("<Esc>");  // leaves the inner viewer
    } else if (rows.size() == 1) {
      rows.push_back(shown(0));
      t.feed("<Down><Esc>");  // the outer one goes on from line 4
    }
  });
  term_.feed("<Down><Down><Down><F1>");
  host::memoedit_view(numbered(12), 10, 5, 14, 24);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], pad("inner text"));
  EXPECT_EQ(rows[1], pad("line 4"));
  EXPECT_EQ(shown(0), pad("line 5"));
}

TEST_F(Viewer, AnEmptyRegionShowsNothingAndStillEnds) {
  term_.feed("<Down><Esc>");
  host::memoedit_view("text", 10, 5, 9, 24);
  EXPECT_EQ(term_.text(10), std::string(80, ' '));
  EXPECT_EQ(term_.pending(), 0u);
}

}  // namespace
