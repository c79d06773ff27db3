// The headless backend: keys from a script, the screen kept as cells that tests read as text
// and colours.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen/backend.h"

namespace host {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int rows = kMinRows, bool colour = true);

  int rows() const override { return rows_; }
  bool colour() const override { return colour_; }
  void draw(int row, int col, std::span<const Cell> cells) override;
  void show(int row, int col, int shape) override;
  std::optional<int> read_key(int timeout_ms) override;
  void tone(double frequency, double seconds) override;

  // Keys for later reads, in the host's codes, or as a script (see parse_keys).
  void feed(const std::vector<int>& keys);
  void feed(std::string_view script);
  std::size_t pending() const { return keys_.size(); }
  // Called when a read finds no key left; may feed more. A wait without limit that still finds
  // none throws ScriptEnded.
  void on_empty(std::function<void(HeadlessBackend&)> fn) { on_empty_ = std::move(fn); }

  // What has been shown so far (the host's pending drawing is shown first).
  std::string text(int row) const;   // 80 code page 437 bytes
  std::string utf8(int row) const;   // the same row as UTF-8
  Cell cell(int row, int col) const;
  std::string colour_at(int row, int col) const { return format_attr(cell(row, col).attr); }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  int cursor_shape() const { return shape_; }
  const std::vector<double>& tones() const { return tones_; }
  // Every row as UTF-8, one line each, as shown so far (without a refresh first).
  std::string dump() const;

 private:
  Cell shown(int row, int col) const;

  int rows_;
  bool colour_;
  std::vector<Cell> cells_;
  std::deque<int> keys_;
  std::function<void(HeadlessBackend&)> on_empty_;
  int cursor_row_ = 0, cursor_col_ = 0, shape_ = 1;
  std::vector<double> tones_;
};

// Reads a key script: plain characters stand for themselves; names in angle brackets stand for
// keys: <Enter> <Esc> <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <BS>
// <Tab> <S-Tab> <Space> <F1>..<F10> <C-Home> <C-End> <C-PgUp> <C-PgDn> <C-Left> <C-Right>
// <A-C> (Alt-C, the cancel key), <C-C> (Ctrl-C as the terminal sends it), <Lt> (a literal "<"), and
// <n> for the key code n. Unknown names throw std::invalid_argument.
std::vector<int> parse_keys(std::string_view script);

}  // namespace host
