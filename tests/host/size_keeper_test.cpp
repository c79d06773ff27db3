// The terminal size keeper: nothing is drawn while the terminal is too small, a notice says so,
// and the screen comes back whole, drawing done meanwhile included, once the size is back.
#include "host/screen/size_keeper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A terminal of any size whose cells are characters; the cursor as its shape and place.
class FakeTerminal : public host::Surface {
 public:
  void resize(int lines, int cols) {
    grid.assign(static_cast<std::size_t>(lines), std::string(static_cast<std::size_t>(cols), '.'));
  }
  void put_cell(int row, int col, const host::Cell& cell) override {
    set(row, col, static_cast<char>(cell.ch));
    ++puts;
  }
  void blank() override {
    resize(static_cast<int>(grid.size()), grid.empty() ? 0 : static_cast<int>(grid[0].size()));
  }
  void say(int row, int col, std::string_view text) override {
    for (std::size_t i = 0; i < text.size(); ++i) set(row, col + static_cast<int>(i), text[i]);
  }
  void place_cursor(int row, int col, int shape) override { cursor = {row, col, shape}; }

  std::vector<std::string> grid;
  std::vector<int> cursor;
  int puts = 0;

 private:
  void set(int row, int col, char ch) {
    // A cut row would show here: a cell outside the terminal is a fault, not something to clip.
    ASSERT_TRUE(row >= 0 && row < static_cast<int>(grid.size()) && col >= 0 &&
                col < static_cast<int>(grid[0].size()))
        << row << "," << col;
    grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = ch;
  }
};

std::vector<host::Cell> cells(const std::string& text) {
  std::vector<host::Cell> out;
  for (char c : text) out.push_back({static_cast<std::uint8_t>(c), 0x07});
  return out;
}

TEST(SizeKeeper, TooSmallShowsTheNoticeUntilTheSizeIsBack) {
  FakeTerminal term;
  term.resize(25, 80);
  host::SizeKeeper keeper(25);
  keeper.draw(0, 0, cells("top"), term);
  keeper.draw(24, 77, cells("end"), term);
  keeper.show(3, 4, 1, term);
  EXPECT_EQ(term.grid[24].substr(77), "end");

  // Through several sizes, each too small in one way or the other.
  for (auto [lines, cols] : {std::pair{20, 60}, {30, 79}, {24, 100}, {10, 30}}) {
    term.resize(lines, cols);
    keeper.resized(lines, cols, term);
    EXPECT_FALSE(keeper.fits());
    std::string all;
    for (const std::string& r : term.grid) all += r + "\n";
    EXPECT_EQ(all.find("top"), std::string::npos) << lines << "x" << cols << "\n" << all;
    EXPECT_EQ(term.cursor, (std::vector<int>{0, 0, 0})) << "the cursor is hidden";
  }
  // The notice, centred and cut to the width.
  EXPECT_EQ(term.grid[4], "....The terminal is 30x10.....");
  EXPECT_EQ(term.grid[5], "Make it at least 80x25 to go o");

  // The program goes on drawing meanwhile; none of it reaches the small terminal.
  int before = term.puts;
  keeper.draw(1, 0, cells("meanwhile"), term);
  keeper.show(5, 6, 2, term);
  EXPECT_EQ(term.puts, before);

  term.resize(26, 90);
  keeper.resized(26, 90, term);
  ASSERT_TRUE(keeper.fits());
  EXPECT_EQ(term.grid[0].substr(0, 3), "top");
  EXPECT_EQ(term.grid[1].substr(0, 9), "meanwhile");
  EXPECT_EQ(term.grid[24].substr(77, 3), "end");
  EXPECT_EQ(term.grid[2].substr(0, 80), std::string(80, ' ')) << "every cell is painted";
  EXPECT_EQ(term.grid[25], std::string(90, '.')) << "nothing outside the program's screen";
  EXPECT_EQ(term.cursor, (std::vector<int>{5, 6, 2}));
}

TEST(SizeKeeper, AProgramOfMoreRowsNeedsThemAll) {
  FakeTerminal term;
  term.resize(50, 80);
  host::SizeKeeper keeper(50);
  keeper.draw(49, 0, cells("last"), term);
  term.resize(40, 80);
  keeper.resized(40, 80, term);
  EXPECT_FALSE(keeper.fits());
  EXPECT_NE(term.grid[20].find("Make it at least 80x50 to go on."), std::string::npos);
  term.resize(50, 80);
  keeper.resized(50, 80, term);
  EXPECT_TRUE(keeper.fits());
  EXPECT_EQ(term.grid[49].substr(0, 4), "last");
}

}  // namespace
