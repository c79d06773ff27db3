// The virtual text screen and the host's screen services on it.
#include "host/screen/screen.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "host/screen/backend_headless.h"
#include "host/screen/screen_state.h"

namespace host {
namespace detail {
namespace {

// Drawing calls change only the cells of one shared state, and nothing reaches the backend until
// refresh() compares those cells with the ones it last sent and draws the differences. Each
// function gets the state through screen(), which supplies a headless backend when there is none,
// so drawing works before a session exists. Cells are reached through at(), which yields null
// outside the grid, so output that falls off the screen is dropped. The cursor itself may lie off
// the screen.
ScreenState& state() {
  static ScreenState s;
  return s;
}

}  // namespace

// The backend is missing on first use and again after a session has ended, so the next call then
// starts on a fresh blank screen. install() goes through state() instead, since calling this
// function without a backend would recurse without end.
ScreenState& screen() {
  ScreenState& s = state();
  if (!s.backend) install(nullptr);
  return s;
}

void install(std::unique_ptr<Backend> backend) {
  ScreenState& s = state();
  s.backend = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
  // At least one row, so that maxrow() cannot fall below 0.
  s.rows = std::max(s.backend->rows(), 1);
  s.cells.assign(static_cast<std::size_t>(s.rows) * kScreenCols, Cell{});
  // The backend starts blank; anything different is sent on the first refresh.
  s.shown = s.cells;
  s.row = s.col = 0;
  s.shape = 1;
  s.colour = ColourSetting{};
}

}  // namespace detail

namespace {

using detail::screen;

Cell* at(int r, int c) {
  auto& s = screen();
  if (r < 0 || r >= s.rows || c < 0 || c >= kScreenCols) return nullptr;
  return &s.cells[static_cast<std::size_t>(r) * kScreenCols + static_cast<std::size_t>(c)];
}

void put(int r, int c, std::uint8_t ch, Attr a) {
  if (Cell* cell = at(r, c)) *cell = {ch, a};
}

// The attribute for output: the standard colour, or the first entry of a given colour.
Attr output_attr(std::string_view colour) {
  if (!colour.empty()) {
    // The colour is applied to a copy, so the setting in force stays as it was.
    ColourSetting temp = apply_colour_setting(screen().colour, colour);
    return temp.standard();
  }
  return screen().colour.standard();
}

// Text does not wrap: what passes the right edge is dropped and the cursor stops at column 80, one
// past the last. From column 78, "ABCDE" draws A and B and leaves the cursor at 80. From column
// -2, "ABCD" draws only C and D, at 0 and 1, and leaves it at 2.
void write_at_cursor(std::string_view text, Attr a) {
  auto& s = screen();
  long long c = s.col;
  for (char ch : text) {
    if (c >= kScreenCols) break;
    put(s.row, static_cast<int>(c), static_cast<std::uint8_t>(ch), a);
    ++c;
  }
  c = s.col + static_cast<long long>(std::min<std::size_t>(text.size(), INT_MAX / 2));
  s.col = static_cast<int>(std::min<long long>(c, kScreenCols));
}

// All four edges are inclusive. A region wholly off the screen comes out of clip() inverted: top
// 30 on 25 rows gets bottom 24, which empty() reports.
struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};

// Rectangles are cut to the screen; a negative bottom or right means the screen's edge.
Rect clip(int top, int left, int bottom, int right) {
  if (bottom < 0) bottom = maxrow();
  if (right < 0) right = maxcol();
  return {std::max(top, 0), std::max(left, 0), std::min(bottom, maxrow()),
          std::min(right, maxcol())};
}

}  // namespace

void devpos(int r, int c) { setpos(r, c); }
void devout(std::string_view text, std::string_view colour) {
  write_at_cursor(text, output_attr(colour));
}
void dispout(std::string_view text, std::string_view colour) {
  write_at_cursor(text, output_attr(colour));
}

void setpos(int r, int c) {
  screen().row = r;
  screen().col = c;
}
int row() { return screen().row; }
int col() { return screen().col; }

void dispbox(int top, int left, int bottom, int right, std::string_view frame,
             std::string_view colour) {
  // Corners may come in either order. Unlike in clip(), a negative bottom or right is an ordinary
  // coordinate here.
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  Attr a = output_attr(colour);
  // A frame shorter than eight characters draws blanks for the missing ones.
  auto ch = [&](std::size_t i) {
    return static_cast<std::uint8_t>(i < frame.size() ? frame[i] : ' ');
  };
  for (int c = left; c <= right; ++c) {
    // The left edge is tested first, so a box one column wide uses the left-hand characters; one
    // row high, it shows only its top edge.
    bool first = c == left, last = c == right;
    put(top, c, first ? ch(0) : last ? ch(2) : ch(1), a);
    if (bottom > top) put(bottom, c, first ? ch(6) : last ? ch(4) : ch(5), a);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, ch(7), a);
    if (right > left) put(r, right, ch(3), a);
    if (frame.size() > 8)
      for (int c = left + 1; c < right; ++c) put(r, c, ch(8), a);
  }
  setpos(top + 1, left + 1);
}

// Each cell takes the one vert rows below and horiz columns to the right, or a blank if that
// source lies outside the region. With vert 1 on rows 0 to 24, row 0 takes row 1 and row 24
// becomes blank.
void scroll(int top, int left, int bottom, int right, int vert, int horiz) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty()) return;
  Cell blank{' ', screen().colour.standard()};
  long long height = r.bottom - r.top + 1, width = r.right - r.left + 1;
  bool clear = (vert == 0 && horiz == 0) || std::llabs(vert) >= height ||
               std::llabs(horiz) >= width;
  // Source and target overlap, so reads come from a copy; in place, scrolling down would read rows
  // already overwritten.
  std::vector<Cell> copy;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) copy.push_back(*at(y, x));
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      long long sy = y + static_cast<long long>(vert), sx = x + static_cast<long long>(horiz);
      bool inside = !clear && sy >= r.top && sy <= r.bottom && sx >= r.left && sx <= r.right;
      *at(y, x) = inside ? copy[static_cast<std::size_t>((sy - r.top) * width + (sx - r.left))]
                         : blank;
    }
  }
}

void cls() {
  scroll(0, 0, maxrow(), maxcol());
  setpos(0, 0);
}

// The image holds no dimensions, so it must be restored to a rectangle of the same clipped size. A
// full 25-row screen takes 25 * 80 * 2 = 4000 bytes.
std::string savescreen(int top, int left, int bottom, int right) {
  Rect r = clip(top, left, bottom, right);
  std::string image;
  if (r.empty()) return image;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      const Cell* c = at(y, x);
      image += static_cast<char>(c->ch);
      image += static_cast<char>(c->attr);
    }
  }
  return image;
}

void restscreen(int top, int left, int bottom, int right, std::string_view image) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty()) return;
  std::size_t i = 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      // A short image restores as many whole cells as it has and leaves the rest alone.
      if (i + 2 > image.size()) return;
      *at(y, x) = {static_cast<std::uint8_t>(image[i]), static_cast<Attr>(image[i + 1])};
      i += 2;
    }
  }
}

std::string setcolor() { return screen().colour.text; }
std::string setcolor(std::string_view setting) {
  std::string old = screen().colour.text;
  screen().colour = apply_colour_setting(screen().colour, setting);
  return old;
}
const ColourSetting& colour_setting() { return screen().colour; }

int setcursor() { return screen().shape; }
int setcursor(int shape) {
  int old = screen().shape;
  // An unknown shape is ignored, yet the current one is still returned.
  if (shape >= 0 && shape <= 4) screen().shape = shape;
  return old;
}

bool iscolor() { return screen().backend->colour(); }
int maxrow() { return screen().rows - 1; }
int maxcol() { return kScreenCols - 1; }

void tone(double frequency, double ticks) {
  // Pending drawing is sent first, so the screen is up to date when the tone starts.
  refresh();
  double seconds = ticks > 0 ? ticks / 18.2 : 0.0;
  screen().backend->tone(frequency, seconds);
}

// Each row is sent as runs of changed cells: if columns 5, 6 and 9 differ, draw() gets one run of
// two cells and one of one.
void refresh() {
  auto& s = screen();
  for (int r = 0; r < s.rows; ++r) {
    std::size_t base = static_cast<std::size_t>(r) * kScreenCols;
    int c = 0;
    while (c < kScreenCols) {
      if (s.cells[base + c] == s.shown[base + c]) {
        ++c;
        continue;
      }
      int start = c;
      while (c < kScreenCols && !(s.cells[base + c] == s.shown[base + c])) ++c;
      std::span<const Cell> run(&s.cells[base + start], static_cast<std::size_t>(c - start));
      s.backend->draw(r, start, run);
      // Recorded only after draw() returns, so a run whose drawing throws still counts as changed
      // at the next refresh.
      std::copy(run.begin(), run.end(), s.shown.begin() + static_cast<long>(base + start));
    }
  }
  // Called even when no cell changed, because the cursor may have moved.
  s.backend->show(s.row, s.col, s.shape);
}

// A row off the screen gives an empty string.
std::string screen_row(int r) {
  std::string out;
  for (int c = 0; c < kScreenCols; ++c)
    if (const Cell* cell = at(r, c)) out += static_cast<char>(cell->ch);
  return out;
}

Cell screen_cell(int r, int c) {
  const Cell* cell = at(r, c);
  return cell ? *cell : Cell{};
}

}  // namespace host
