// Screens from tmux captures and the minimal encoding of their differences.
#include "bench/terminal.h"

#include <sstream>
#include <string>

namespace bench {
namespace {

// Palette indexes 0-7 become 30-37 and 8-15 become 90-97; from 16 on the default colour stands in.
// A background is ten higher, so index 12 gives 94 as foreground and 104 as background.
int sgr_colour(int n, bool foreground) {
  int base = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : 39;
  return foreground ? base : (base == 39 ? 49 : base + 10);
}

// Updates pen in place, so attributes the sequence doesn't mention carry over. An empty parameter
// counts as 0, which makes a bare ESC [ m a full reset; unhandled numbers are ignored.
void apply_sgr(const std::string& params, Cell& pen) {
  std::vector<int> ps;
  std::stringstream in(params);
  for (std::string p; std::getline(in, p, ';');) ps.push_back(p.empty() ? 0 : std::stoi(p));
  if (ps.empty()) ps.push_back(0);
  for (std::size_t k = 0; k < ps.size(); ++k) {
    int p = ps[k];
    if (p == 0) {
      pen.fg = 39, pen.bg = 49, pen.bold = false;
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      pen.fg = p;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
      pen.bg = p;
    } else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
      (p == 38 ? pen.fg : pen.bg) = sgr_colour(ps[k + 2], p == 38);
      // Steps over the 5 and the index, or the last number of 38;5;1 would be taken for bold.
      k += 2;
    }
  }
}

std::size_t digits(std::size_t n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

// Bytes of the SGR sequence that turns pen into cell's colours.
std::size_t sgr_bytes(const Cell& pen, const Cell& cell) {
  std::size_t params = 0, n = 0;
  // Every parameter after the first also pays for its semicolon: turning bold on and the
  // background to 104 takes 1 + (1 + 3), and with ESC [ and m that makes 8 bytes.
  auto add = [&](std::size_t len) { params += len + (n++ ? 1 : 0); };
  if (pen.bold != cell.bold) add(cell.bold ? 1 : 2);
  if (pen.fg != cell.fg) add(2);
  if (pen.bg != cell.bg) add(cell.bg >= 100 ? 3 : 2);
  return n ? 3 + params : 0;  // ESC [ params m
}

}  // namespace

Screen blank_screen(int rows, int columns) {
  return Screen(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(columns)));
}

Screen parse_capture(const std::string& text, int rows, int columns) {
  Screen screen = blank_screen(rows, columns);
  Cell pen;
  std::size_t r = 0, c = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      // Sequences with another final letter are skipped without effect, and one that is cut off
      // ends the parse, leaving the remaining cells blank.
      std::size_t end = text.find_first_of("mABCDHJK", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') apply_sgr(text.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    if (b == '\n') {
      ++r, c = 0, ++i;
      continue;
    }
    // The lead byte tells the length of the UTF-8 character, so 0xE2 takes three bytes into one
    // cell.
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (r < screen.size() && c < screen[r].size()) {
      Cell cell = pen;
      cell.ch = text.substr(i, len);
      screen[r][c] = cell;
    }
    ++c;
    i += len;
  }
  return screen;
}

Change changed(const Screen& before, const Screen& after) {
  Change out;
  Cell pen;  // the colours in force: unknown at first, so the first change pays for them all
  pen.fg = pen.bg = -1;
  // No row has this number, so the first changed cell always pays for a cursor move.
  std::size_t cursor_r = static_cast<std::size_t>(-1), cursor_c = 0;
  for (std::size_t r = 0; r < after.size(); ++r) {
    for (std::size_t c = 0; c < after[r].size(); ++c) {
      const Cell& cell = after[r][c];
      if (r < before.size() && c < before[r].size() && before[r][c] == cell) continue;
      ++out.cells;
      if (r != cursor_r || c != cursor_c) {
        // Positions are sent counting from 1: r = 4, c = 9 costs 4 + 1 + 2 = 7 bytes.
        std::size_t move = 4 + digits(r + 1) + digits(c + 1);  // ESC [ r ; c H
        // On the same row, rewriting the unchanged cells in between may be shorter.
        std::size_t rewrite = move + 1;
        if (r == cursor_r && c > cursor_c) {
          rewrite = 0;
          // Colours are tried on a copy, because pen may only take those of the gap if rewriting
          // wins.
          Cell p = pen;
          for (std::size_t k = cursor_c; k < c; ++k) {
            rewrite += sgr_bytes(p, after[r][k]) + after[r][k].ch.size();
            p = after[r][k];
          }
          if (rewrite < move) pen = p;
        }
        out.minimal_bytes += rewrite < move ? rewrite : move;
      }
      out.minimal_bytes += sgr_bytes(pen, cell) + cell.ch.size();
      pen = cell;
      cursor_r = r;
      // Writing a character moves the cursor one column on, so an adjacent change needs no move.
      cursor_c = c + 1;
    }
  }
  return out;
}

}  // namespace bench
