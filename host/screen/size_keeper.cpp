// The terminal size keeper: a copy of the screen, the notice, and the repaint.
#include "host/screen/size_keeper.h"

#include <algorithm>

namespace host {

// Holds a full copy of the program's screen and cursor between the program and a terminal whose
// size may change. draw() and show() update the copy in every case but pass output on only while
// the screen fits. resized() decides whether it fits, then repaints from the copy or shows the
// notice.
SizeKeeper::SizeKeeper(int rows)
    : rows_(std::max(rows, 1)), cells_(static_cast<std::size_t>(rows_) * kScreenCols) {}

void SizeKeeper::draw(int row, int col, std::span<const Cell> cells, Surface& s) {
  if (row < 0 || row >= rows_) return;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    long long c = col + static_cast<long long>(i);
    if (c < 0 || c >= kScreenCols) continue;
    // Stored even while the terminal is too small, so the later repaint includes it.
    cells_[static_cast<std::size_t>(row) * kScreenCols + static_cast<std::size_t>(c)] = cells[i];
    if (fits_) s.put_cell(row, static_cast<int>(c), cells[i]);
  }
}

void SizeKeeper::show(int row, int col, int shape, Surface& s) {
  row_ = row, col_ = col, shape_ = shape;
  if (fits_) s.place_cursor(row, col, shape);
}

void SizeKeeper::resized(int lines, int cols, Surface& s) {
  fits_ = lines >= rows_ && cols >= kScreenCols;
  s.blank();
  if (!fits_) {
    std::vector<std::string> lines_of = notice(lines, cols);
    // Centred, but never above the first line: with 10 lines the two-line notice starts at (10 -
    // 2) / 2 = 4. On a single line only its first part is shown.
    int top = std::max(0, (lines - static_cast<int>(lines_of.size())) / 2);
    for (std::size_t i = 0; i < lines_of.size() && top + static_cast<int>(i) < lines; ++i) {
      int left = std::max(0, (cols - static_cast<int>(lines_of[i].size())) / 2);
      s.say(top + static_cast<int>(i), left, lines_of[i]);
    }
    s.place_cursor(0, 0, 0);
    return;
  }
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      s.put_cell(r, c,
                 cells_[static_cast<std::size_t>(r) * kScreenCols + static_cast<std::size_t>(c)]);
  // Comes last because placing the cursor also shows the frame.
  s.place_cursor(row_, col_, shape_);
}

std::vector<std::string> SizeKeeper::notice(int lines, int cols) const {
  std::vector<std::string> out{
      "The terminal is " + std::to_string(cols) + "x" + std::to_string(lines) + ".",
      "Make it at least " + std::to_string(kScreenCols) + "x" + std::to_string(rows_) +
          " to go on."};
  // A negative width counts as 0; converted directly, it would become a huge size and cut nothing.
  auto width = static_cast<std::size_t>(std::max(cols, 0));
  for (std::string& line : out) line.resize(std::min(line.size(), width));
  return out;
}

}  // namespace host
