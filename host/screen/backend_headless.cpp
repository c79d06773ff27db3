// The headless backend and the key script notation.
#include "host/screen/backend_headless.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "host/screen/cp437.h"
#include "host/screen/keyboard.h"
#include "host/screen/screen.h"

namespace host {

// Stands in for a terminal in memory: draw() stores cells in one row-major array, show() and
// tone() record what they are given, and read_key() takes codes from a queue that feed() fills.
// cell(), and text() and utf8() through it, call refresh() before they look, while dump() reads
// the array as it stands. parse_keys() turns a script into the codes that the queue holds. rows_
// must be declared before cells_, because the array's size is computed from the row count already
// raised to kMinRows.
HeadlessBackend::HeadlessBackend(int rows, bool colour)
    : rows_(std::max(rows, kMinRows)),
      colour_(colour),
      cells_(static_cast<std::size_t>(rows_) * kScreenCols) {}

void HeadlessBackend::draw(int row, int col, std::span<const Cell> cells) {
  // Each cell is checked by itself, so a run of five that starts at column 78 still stores its
  // first two.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (row >= 0 && row < rows_ && c >= 0 && c < kScreenCols)
      cells_[static_cast<std::size_t>(row) * kScreenCols + static_cast<std::size_t>(c)] = cells[i];
  }
}

void HeadlessBackend::show(int row, int col, int shape) {
  cursor_row_ = row;
  cursor_col_ = col;
  shape_ = shape;
}

std::optional<int> HeadlessBackend::read_key(int timeout_ms) {
  // The callback runs at most once per read; the queue is tested again afterwards because the
  // callback may have fed it.
  if (keys_.empty() && on_empty_) on_empty_(*this);
  if (keys_.empty()) {
    // With nothing left to feed the queue, a wait without limit could never end, so it throws
    // instead of hanging.
    if (timeout_ms < 0) throw ScriptEnded();
    return std::nullopt;  // time passes at once: no key would have come
  }
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void HeadlessBackend::tone(double frequency, double) { tones_.push_back(frequency); }

void HeadlessBackend::feed(const std::vector<int>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}
// The whole script is parsed before anything is queued, so one that throws leaves the queue as it
// was.
void HeadlessBackend::feed(std::string_view script) { feed(parse_keys(script)); }

Cell HeadlessBackend::cell(int row, int col) const {
  refresh();
  return shown(row, col);
}

// A position off the screen gives a default cell, a space with attribute 0x07. There is no refresh
// here, which is what lets dump() show the present state.
Cell HeadlessBackend::shown(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= kScreenCols) return {};
  return cells_[static_cast<std::size_t>(row) * kScreenCols + static_cast<std::size_t>(col)];
}

std::string HeadlessBackend::text(int row) const {
  std::string out;
  for (int c = 0; c < kScreenCols; ++c) out += static_cast<char>(cell(row, c).ch);
  return out;
}

std::string HeadlessBackend::utf8(int row) const { return cp437_to_utf8(text(row)); }

std::string HeadlessBackend::dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string bytes;
    for (int c = 0; c < kScreenCols; ++c) bytes += static_cast<char>(shown(r, c).ch);
    out += cp437_to_utf8(bytes) + "\n";
  }
  return out;
}

std::vector<int> parse_keys(std::string_view script) {
  static const std::map<std::string, int, std::less<>> names = {{"Enter", key::kEnter},
                                                                {"Esc", key::kEsc},
                                                                {"Up", key::kUp},
                                                                {"Down", key::kDown},
                                                                {"Left", key::kLeft},
                                                                {"Right", key::kRight},
                                                                {"Home", key::kHome},
                                                                {"End", key::kEnd},
                                                                {"PgUp", key::kPgUp},
                                                                {"PgDn", key::kPgDn},
                                                                {"Ins", key::kIns},
                                                                {"Del", key::kDel},
                                                                {"BS", key::kBackspace},
                                                                {"Tab", key::kTab},
                                                                {"S-Tab", key::kShiftTab},
                                                                {"Space", key::kSpace},
                                                                {"C-Home", key::kCtrlHome},
                                                                {"C-End", key::kCtrlEnd},
                                                                {"C-PgUp", key::kCtrlPgUp},
                                                                {"C-PgDn", key::kCtrlPgDn},
                                                                {"C-Left", key::kCtrlLeft},
                                                                {"C-Right", key::kCtrlRight},
                                                                {"A-C", key::kAltC},
                                                                {"C-C", key::kCtrlC},
                                                                {"Lt", '<'}};
  std::vector<int> out;
  while (!script.empty()) {
    if (script.front() != '<') {
      out.push_back(static_cast<unsigned char>(script.front()));
      script.remove_prefix(1);
      continue;
    }
    std::size_t close = script.find('>');
    if (close == std::string_view::npos)
      throw std::invalid_argument("key script: no '>' after '<'");
    std::string_view name = script.substr(1, close - 1);
    script.remove_prefix(close + 1);
    if (auto it = names.find(name); it != names.end()) {
      out.push_back(it->second);
      continue;
    }
    int n = 0;
    const char* first = name.data() + (name.starts_with('F') ? 1 : 0);
    auto [end, ec] = std::from_chars(first, name.data() + name.size(), n);
    if (ec != std::errc() || end != name.data() + name.size() || name.size() < 1)
      throw std::invalid_argument("key script: unknown key <" + std::string(name) + ">");
    if (name.starts_with('F')) {
      if (n < 1 || n > 10)
        throw std::invalid_argument("key script: unknown key <" + std::string(name) + ">");
      n = key::f(n);
    }
    out.push_back(n);
  }
  return out;
}

}  // namespace host
