// What a real terminal shows when its size changes under the program: the program's screen is
// kept whole here, so that a terminal that grows back to the size the program needs is
// repainted completely, and a terminal that is too small shows a short notice instead of cut
// rows.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen/backend.h"

namespace host {

// The few things the keeper asks of a terminal.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual void put_cell(int row, int col, const Cell& cell) = 0;
  // Blank everything, so that what follows is sent in full.
  virtual void blank() = 0;
  // Plain text in the terminal's own colours.
  virtual void say(int row, int col, std::string_view text) = 0;
  // Places the cursor (shape 0 hides it) and shows the frame.
  virtual void place_cursor(int row, int col, int shape) = 0;
};

class SizeKeeper {
 public:
  // rows: the program's screen, 80 columns wide; the terminal must have at least that.
  explicit SizeKeeper(int rows);

  void draw(int row, int col, std::span<const Cell> cells, Surface& s);
  void show(int row, int col, int shape, Surface& s);
  // The terminal now has lines x cols: repainted whole when the screen fits, else the notice.
  void resized(int lines, int cols, Surface& s);
  bool fits() const { return fits_; }

  // The notice for a terminal of lines x cols, one string a line, each cut to cols.
  std::vector<std::string> notice(int lines, int cols) const;

 private:
  int rows_;
  std::vector<Cell> cells_;
  int row_ = 0, col_ = 0, shape_ = 1;
  bool fits_ = true;
};

}  // namespace host
