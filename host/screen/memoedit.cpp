// The read-only text viewer: wrapping, the window over the lines, and its keys.
#include "host/screen/memoedit.h"

#include <algorithm>

#include "host/screen/keyboard.h"
#include "host/screen/screen.h"
#include "host/screen/keyboard.h"

namespace host {
namespace {

// Turns text into screen lines once, then shows a window over them until Esc or Ctrl-W. wrap_text
// splits the text at its line ends and wraps each piece; Viewer keeps the result, together with
// the window's first line and the cursor's row and column. Other keys from wait_key go to move,
// which changes those three numbers, and paint redraws the region from them.
constexpr std::size_t kTabSize = 4;

// Physical lines, tabs expanded.
std::vector<std::string> split_lines(std::string_view text) {
  // Starting with one line means that empty text gives one empty line, and that text ending in a
  // line end gives an empty line after it.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    std::string& line = lines.back();
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF ends it
    if (c == '\n') {
      if (!line.empty() && line.back() == '\x8D') line.pop_back();  // a soft return
      lines.emplace_back();
    } else if (c == '\t') {
      // Columns count from the start of the physical line, before wrapping: at length 5 a tab adds
      // 3 spaces, at length 4 it adds 4.
      line.append(kTabSize - line.size() % kTabSize, ' ');
    } else {
      line += c;
    }
  }
  return lines;
}

// Needs a width of at least 1, or a cut would not advance start. With width 5, "hello world"
// breaks at index 5, the space just past the width, and gives "hello" and "world"; with width 3,
// "abcdefgh" has no break and is cut into "abc", "def" and "gh".
void wrap_line(const std::string& p, std::size_t width, std::vector<std::string>& out) {
  std::size_t start = 0;
  while (p.size() - start > width) {
    // Break at the last space that follows a word and lies within the width (or just past it).
    std::size_t brk = std::string::npos;
    for (std::size_t i = start + width; i > start; --i) {
      if (p[i] == ' ' && p[i - 1] != ' ') {
        brk = i;
        break;
      }
    }
    if (brk == std::string::npos) {
      out.push_back(p.substr(start, width));
      start += width;
      continue;
    }
    out.push_back(p.substr(start, brk - start));
    start = brk;
    while (start < p.size() && p[start] == ' ') ++start;
    // Only spaces were left after the break; they are dropped rather than shown as a blank line.
    if (start == p.size()) return;
  }
  out.push_back(p.substr(start));
}

class Viewer {
 public:
  // Members are initialised in the order of their declaration, so width_ must stay declared before
  // lines_, which is wrapped to it.
  Viewer(const std::string& text, int top, int left, int bottom, int right)
      : top_(top), left_(left),
        height_(std::max(bottom - top + 1, 0)),
        width_(std::max(right - left + 1, 0)),
        lines_(wrap_text(text, width_)),
        colour_(format_attr(colour_setting().standard())) {}

  void run(host::source_location caller) {
    paint();
    for (;;) {
      int k = wait_key("", caller, [this] { paint(); });
      if (k == key::kEsc || k == key::kCtrlEnd /* Ctrl-W */) return;
      if (move(k)) paint();
    }
  }

 private:
  int count() const { return static_cast<int>(lines_.size()); }
  int max_first() const { return std::max(count() - height_, 0); }
  int last_row() const { return std::max(std::min(height_, count() - first_) - 1, 0); }
  const std::string& cursor_line() const { return lines_[static_cast<std::size_t>(first_ + row_)]; }
  // The column just after the text, held inside the window: with width 10 a line of 4 characters
  // gives 4, a line of 10 gives 9.
  int line_end() const {
    return std::min(static_cast<int>(cursor_line().size()), std::max(width_ - 1, 0));
  }

  // Scrolling moves the text under a cursor that keeps its row; where the text cannot move,
  // the cursor does.
  bool move(int k) {
    switch (k) {
      case key::kUp:
        if (first_ > 0) --first_;
        else if (row_ > 0) --row_;
        break;
      case key::kDown:
        if (first_ < max_first()) ++first_;
        else if (row_ < last_row()) ++row_;
        break;
      case key::kPgUp:
        if (first_ > 0) first_ = std::max(first_ - height_, 0);
        else row_ = 0;
        break;
      case key::kPgDn:
        if (first_ < max_first()) first_ = std::min(first_ + height_, max_first());
        else row_ = last_row();
        break;
      case key::kCtrlPgUp: first_ = row_ = col_ = 0; break;
      case key::kCtrlPgDn:
        // line_end() reads the line under first_ and row_, so both must be set before col_.
        first_ = max_first();
        row_ = last_row();
        col_ = line_end();
        break;
      case key::kCtrlHome: row_ = col_ = 0; break;
      case key::kHome: col_ = 0; break;
      case key::kEnd: col_ = line_end(); break;
      case key::kLeft: col_ = std::max(col_ - 1, 0); break;
      case key::kRight: col_ = std::min(col_ + 1, std::max(width_ - 1, 0)); break;
      default: return false;
    }
    row_ = std::min(row_, last_row());
    return true;
  }

  void paint() {
    for (int r = 0; r < height_; ++r) {
      std::size_t i = static_cast<std::size_t>(first_ + r);
      std::string shown = i < lines_.size() ? lines_[i] : std::string();
      // The padding wipes what stood there before, including the rows below the end of the text.
      shown.resize(static_cast<std::size_t>(width_), ' ');
      setpos(top_ + r, left_);
      dispout(shown, colour_);
    }
    setpos(top_ + row_, left_ + col_);
  }

  int top_, left_, height_, width_;
  std::vector<std::string> lines_;
  std::string colour_;  // the standard colour at the call, whatever a handler leaves behind
  int first_ = 0, row_ = 0, col_ = 0;
};

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> out;
  for (const std::string& line : split_lines(text)) wrap_line(line, w, out);
  return out;
}

void memoedit_view(const std::string& text, int top, int left, int bottom, int right,
                   host::source_location caller) {
  Viewer(text, top, left, bottom, right).run(caller);
}

}  // namespace host
