// The virtual screen: output, boxes, scrolling, saved images, cursor, and what reaches the
// backend.
#include "host/screen/screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "host/screen/backend_headless.h"
#include "host/screen/keyboard.h"
#include "host/screen/recover.h"
#include "host/screen/sets.h"

namespace {

// Counts the cells that reach the backend, to show that only changes are sent.
class CountingBackend : public host::HeadlessBackend {
 public:
  // Counts the cells, then passes them on so that the headless screen is still drawn.
  void draw(int row, int col, std::span<const host::Cell> cells) override {
    sent += cells.size();
    HeadlessBackend::draw(row, col, cells);
  }
  std::size_t sent = 0;
};

class Screen : public ::testing::Test {
 protected:
  Screen() : owned_(new host::HeadlessBackend()), term_(*owned_), session_(std::move(owned_)) {}
  std::unique_ptr<host::HeadlessBackend> owned_;
  // Stays valid after construction because session_ then holds the backend; owned_ itself is null
  // by that time.
  host::HeadlessBackend& term_;
  host::ScreenSession session_;
};

TEST_F(Screen, DeviceOutputMovesTheCursorAndStopsAtTheEdge) {
  host::devpos(3, 75);
  // Columns 75 to 79 take "abcde"; the rest is dropped and the cursor stops at 80, one past the
  // last column, not at 83.
  host::devout("abcdefgh");
  EXPECT_EQ(term_.text(3).substr(75), "abcde");
  EXPECT_EQ(host::row(), 3);
  EXPECT_EQ(host::col(), 80);
  host::devpos(4, -2);
  // 'x' and 'y' fall on columns -2 and -1 and are lost, so 'z' lands in column 0.
  host::devout("xyz");
  EXPECT_EQ(term_.text(4).substr(0, 2), "z ");
  host::devpos(25, 0);  // below the screen: nothing drawn, nothing broken
  host::devout("lost");
  host::devpos(0, 0);
  // Control codes are drawn as code page 437 glyphs, not obeyed. Each of these three glyphs takes
  // three bytes in UTF-8, hence the nine bytes compared.
  host::devout("\x01\xB0\x7F");
  EXPECT_EQ(term_.utf8(0).substr(0, 9), "☺░⌂");
}

TEST_F(Screen, BoxDrawsNineCharactersAndLeavesTheCursorInside) {
  host::devpos(0, 0);
  host::devout(std::string(80, 'x'));
  host::devpos(1, 0);
  host::devout(std::string(80, 'x'));
  host::devpos(2, 0);
  host::devout(std::string(80, 'x'));
  // The border characters go clockwise from the top left corner, corners and sides in turn, so '4'
  // is the right side and '8' the left; the ninth fills the inside. The cursor ends on the first
  // inside cell, row 1, column 3.
  host::dispbox(0, 2, 2, 6, "12345678.", "GR+/B");
  EXPECT_EQ(term_.text(0).substr(0, 8), "xx12223x");
  EXPECT_EQ(term_.text(1).substr(0, 8), "xx8...4x");
  EXPECT_EQ(term_.text(2).substr(0, 8), "xx76665x");
  EXPECT_EQ(term_.colour_at(1, 3), "GR+/B");
  EXPECT_EQ(host::row(), 1);
  EXPECT_EQ(host::col(), 3);
  host::dispbox(0, 10, 2, 14, host::kBoxSingle);  // eight characters: the inside stays
  EXPECT_TRUE(term_.utf8(1).starts_with("xx8...4xxx│xxx│x")) << term_.utf8(1);
}

TEST_F(Screen, ScrollMovesTheRegionAndBlanksWhatItUncovers) {
  for (int r = 0; r < 5; ++r) {
    host::devpos(r, 0);
    host::devout(std::string(1, static_cast<char>('a' + r)) + "bcd");
  }
  host::setcolor("W/B");
  // Only columns 0 to 2 of rows 1 to 3 move up, so the "d" in column 3 stays where it is. Row 3
  // has nothing in the region below it to take, and is blanked in the current colour.
  host::scroll(1, 0, 3, 2, 1);
  EXPECT_EQ(term_.text(0).substr(0, 4), "abcd");
  EXPECT_EQ(term_.text(1).substr(0, 4), "cbcd");
  EXPECT_EQ(term_.text(2).substr(0, 4), "dbcd");
  EXPECT_EQ(term_.text(3).substr(0, 4), "   d");
  EXPECT_EQ(term_.colour_at(3, 0), "W/B");
  // A negative count moves the text down: rows 0 and 1 go to rows 2 and 3.
  host::scroll(0, 0, 4, 3, -2);
  EXPECT_EQ(term_.text(2).substr(0, 4), "abcd");
  EXPECT_EQ(term_.text(3).substr(0, 4), "cbcd");
  EXPECT_EQ(term_.text(0).substr(0, 4), "    ");
  host::scroll(0, 0, 4, 3, 0, 1);  // one column to the left
  EXPECT_EQ(term_.text(2).substr(0, 4), "bcd ");
  // A count larger than the region leaves it blank.
  host::scroll(0, 0, 4, 3, 99);
  EXPECT_EQ(term_.text(2).substr(0, 4), "    ");
}

TEST_F(Screen, SavedImagesRestoreCellsAndColours) {
  host::setcolor("GR+/R");
  host::devpos(5, 5);
  host::devout("hello");
  std::string image = host::savescreen(5, 4, 6, 10);
  // Two rows of seven columns, with a character byte and a colour byte for each cell, make 28.
  EXPECT_EQ(image.size(), 2u * 2u * 7u);
  host::setcolor("");
  host::scroll(0, 0, 24, 79);
  host::restscreen(5, 4, 6, 10, image);
  EXPECT_EQ(term_.text(5).substr(4, 7), " hello ");
  EXPECT_EQ(term_.colour_at(5, 5), "GR+/R");
  EXPECT_EQ(term_.colour_at(5, 4), "W/N");
  // Rectangles partly off the screen are cut the same way in save and restore.
  std::string edge = host::savescreen(23, 75, 30, 90);
  // Of this rectangle only rows 23 and 24 and columns 75 to 79 are on the screen: 2 bytes for each
  // of 2 x 5 cells.
  EXPECT_EQ(edge.size(), 2u * 2u * 5u);
  host::restscreen(23, 75, 30, 90, edge);
  // A short or empty image restores what it holds and no more.
  host::restscreen(5, 4, 6, 10, std::string("Z\x1F", 2));
  // The image held one cell, so 'Z' replaces the blank in column 4 and the "he" after it stays.
  EXPECT_EQ(term_.text(5).substr(4, 3), "Zhe");
  host::restscreen(5, 4, 6, 10, "");
  EXPECT_TRUE(host::savescreen(6, 4, 5, 10).empty());
}

TEST_F(Screen, CursorShapeAndPositionReachTheTerminal) {
  EXPECT_EQ(host::setcursor(), 1);
  // setcursor returns the shape in force before the call, so the 1 here is the old value and the 0
  // shows only in the next call.
  EXPECT_EQ(host::setcursor(0), 1);
  EXPECT_EQ(host::setcursor(9), 0);  // no such shape: unchanged
  EXPECT_EQ(host::set(host::setting::kCursor).num(), 0);
  // The setting and setcursor share one value, so a shape set this way is the one the terminal
  // gets.
  host::set(host::setting::kCursor, host::Item::number(2));
  host::setpos(7, 9);
  host::refresh();
  EXPECT_EQ(term_.cursor_shape(), 2);
  EXPECT_EQ(term_.cursor_row(), 7);
  EXPECT_EQ(term_.cursor_col(), 9);
}

TEST(ScreenSize, FollowsTheBackend) {
  host::ScreenSession session(std::make_unique<host::HeadlessBackend>(50, false));
  EXPECT_EQ(host::maxrow(), 49);
  EXPECT_EQ(host::maxcol(), 79);
  EXPECT_FALSE(host::iscolor());
}

TEST(ScreenRefresh, SendsOnlyChangedCells) {
  auto owned = std::make_unique<CountingBackend>();
  CountingBackend& term = *owned;
  host::ScreenSession session(std::move(owned));
  host::devpos(1, 1);
  host::devout("abc");
  host::refresh();
  // The three letters are all that differs from the blank screen. The second pass adds one cell,
  // 'c' turned into 'X', and a refresh with no change adds none.
  EXPECT_EQ(term.sent, 3u);
  host::devpos(1, 1);
  host::devout("abX");  // the same text again except one cell
  host::refresh();
  EXPECT_EQ(term.sent, 4u);
  host::refresh();
  EXPECT_EQ(term.sent, 4u);
}

TEST(Tone, RingsWithoutDrawingDelay) {
  auto owned = std::make_unique<host::HeadlessBackend>();
  host::HeadlessBackend& term = *owned;
  host::ScreenSession session(std::move(owned));
  host::tone(600, 3);
  host::tone(800, 3);
  EXPECT_EQ(term.tones(), (std::vector<double>{600, 800}));
}

}  // namespace

namespace {

// How a program run ends: its status, and what it said on standard error (one line that
// starts with the program's name, or nothing).
TEST(ScreenMain, StatusAndOneLineForEveryWayOut) {
  setenv("KALIMOR_SCREEN", "headless", 1);
  setenv("KALIMOR_KEYS", "", 1);
  struct Case {
    const char* what;
    std::function<void()> body;
    int status;
    std::string said;
  } cases[] = {
      {"returns", [] {}, 0, ""},
      {"key script ends", [] { host::inkey(0); }, 0, ""},
      {"cancel key", [] { throw host::Cancelled{}; }, 1, ""},
      {"run-time error",
       [] {
         // The message is put together from these fields as subcode, description and operation;
         // "BASE" comes from the error's own defaults.
         host::Error e;
         e.subcode = 1003, e.description = "Variable does not exist", e.operation = "NOPTION";
         throw host::RuntimeError(e);
       },
       1, "Error BASE/1003 Variable does not exist: NOPTION"},
      {"BREAK", [] { throw host::Break{}; }, 1, "BREAK outside any recovery sequence"},
      {"other exception", [] { throw std::logic_error("oops"); }, 1, "internal error: oops"},
  };
  // The C library's name of the running program without its directory, so the expected text holds
  // whatever the test binary is called.
  const std::string name = program_invocation_short_name;
  for (const Case& c : cases) {
    // Capture starts anew for each case, so one case's message cannot be taken for another's.
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::screen_main(c.body), c.status) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.said.empty() ? "" : name + ": " + c.said + "\n")
        << c.what;
  }
  // A backend name that is not known gives status 2, apart from the 1 of a failed run, and the
  // body is not entered.
  setenv("KALIMOR_SCREEN", "elsewhere", 1);
  testing::internal::CaptureStderr();
  bool ran = false;
  EXPECT_EQ(host::screen_main([&] { ran = true; }), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(name + ": KALIMOR_SCREEN is \"elsewhere\""),
            std::string::npos);
  EXPECT_FALSE(ran);
  // The environment belongs to the whole process, so these settings would otherwise reach tests
  // that run later.
  unsetenv("KALIMOR_SCREEN");
  unsetenv("KALIMOR_KEYS");
}

}  // namespace
