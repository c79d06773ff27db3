// What a terminal shows and what it takes to change it: the cells of a tmux capture (with its
// SGR colours), the cells that differ between two screens, and the bytes a minimal encoding of
// those cells needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Cell {
  std::string ch = " ";  // UTF-8
  int fg = 39, bg = 49;  // SGR numbers: 30-37, 90-97, 39; 40-47, 100-107, 49
  bool bold = false;
  bool operator==(const Cell&) const = default;
};
using Screen = std::vector<std::vector<Cell>>;  // rows x columns

// The cells of `tmux capture-pane -p -e` output, padded with blanks to rows x columns.
Screen parse_capture(const std::string& text, int rows, int columns);
// A screen of blanks in the default colours, as a cleared terminal shows.
Screen blank_screen(int rows, int columns);

// How many cells differ, and the bytes that rewrite exactly them: per run of changed cells a
// cursor move (ESC [ row ; col H) unless the cursor is already there or rewriting the few
// unchanged cells between is shorter, an SGR sequence with the parts of the colours that change,
// and the characters.
struct Change {
  std::size_t cells = 0;
  std::size_t minimal_bytes = 0;
};
Change changed(const Screen& before, const Screen& after);

}  // namespace bench
