// Picture parsing, key acceptance and the edit operations of one field.
#include "host/screen/picture.h"
#include "host/text.h"

#include <algorithm>

namespace host {
namespace {

// Reads a picture into flags and a template, and edits one field's text under it. parse_picture
// builds the Picture, accept decides what a key stores at a position, and FieldBuffer applies keys
// to the text, stepping over literals through next_editable and prev_editable. The cursor
// operations finish in moved(), which resets the pending clear and the full state and scrolls the
// view; code that sets either flag therefore does so after that call.
constexpr std::size_t kMaxScroll = 9999;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) {
  // Bytes from 128 up count as letters; without the cast they would be negative where char is
  // signed.
  return is_ascii_lower(c) || is_ascii_upper(c) || static_cast<unsigned char>(c) >= 128;
}

void parse_functions(std::string_view f, Picture& p) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = ascii_upper(f[i]);
    if (c == 'K') {
      p.clear_on_type = true;
    } else if (c == '!') {
      p.upper = true;
    } else if (c == 'S') {
      std::size_t n = 0;
      // Consumes the digits along with the S, so "S12" gives 12. Capping at each step keeps a long
      // run of digits from overflowing; an S without digits gives 0, which shows the whole field.
      while (i + 1 < f.size() && digit(f[i + 1]))
        n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(f[++i] - '0'), kMaxScroll);
      p.scroll = n;
    }
  }
}

}  // namespace

bool is_mask_char(char c) {
  switch (ascii_upper(c)) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y': return true;
    default: return false;
  }
}

Picture parse_picture(std::string_view text) {
  Picture p;
  if (text.empty() || text.front() != '@') {
    p.mask = std::string(text);
    return p;
  }
  text.remove_prefix(1);
  // Only the first space separates the two parts, so "@K 99 99" has the function K and the
  // template "99 99".
  std::size_t space = text.find(' ');
  parse_functions(text.substr(0, space), p);
  if (space != std::string_view::npos) p.mask = std::string(text.substr(space + 1));
  return p;
}

std::optional<char> accept(const Picture& picture, std::size_t pos, int key) {
  if (key < 32 || key > 255) return std::nullopt;
  char c = static_cast<char>(key);
  // Positions beyond the template, and so every position when there is none, take any character.
  char m = pos < picture.mask.size() ? ascii_upper(picture.mask[pos]) : 'X';
  switch (m) {
    case '9': if (!digit(c)) return std::nullopt; break;
    case '#': if (!digit(c) && c != ' ' && c != '+' && c != '-') return std::nullopt; break;
    case 'A': if (!letter(c)) return std::nullopt; break;
    case 'N': if (!letter(c) && !digit(c)) return std::nullopt; break;
    case 'L':
      if (std::string_view("TFYN").find(ascii_upper(c)) == std::string_view::npos) return std::nullopt;
      c = ascii_upper(c);
      break;
    case 'Y':
      if (ascii_upper(c) != 'Y' && ascii_upper(c) != 'N') return std::nullopt;
      c = ascii_upper(c);
      break;
    case 'X': case '!': break;
    default: return std::nullopt;  // a literal
  }
  if (picture.upper || m == '!') c = ascii_upper(c);
  return c;
}

FieldBuffer::FieldBuffer(const Picture& picture, std::string_view value) : picture_(picture) {
  text_ = std::string(value);
  // Fitting the text to the template first lets the loop index both alike. A literal replaces the
  // character at its place and does not shift the rest: "5551234" under "999-9999" becomes
  // "555-234 ".
  if (!picture_.mask.empty()) text_.resize(picture_.mask.size(), ' ');
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (!editable(i)) text_[i] = picture_.mask[i];
    else if (picture_.upper || (i < picture_.mask.size() && picture_.mask[i] == '!'))
      text_[i] = ascii_upper(text_[i]);
  }
  // Taken after the formatting, so padding and literals alone do not count as a change.
  original_ = text_;
  pos_ = next_editable(0).value_or(0);
  moved();  // a template that starts with literals puts the cursor past a narrow view
  // Must follow moved(), which would switch it off again.
  clear_pending_ = picture_.clear_on_type;
}

std::size_t FieldBuffer::shown() const {
  return picture_.scroll ? std::min(picture_.scroll, width()) : width();
}

bool FieldBuffer::editable(std::size_t i) const {
  return i < text_.size() && (picture_.mask.empty() || is_mask_char(picture_.mask[i]));
}

std::optional<std::size_t> FieldBuffer::next_editable(std::size_t from) const {
  for (std::size_t i = from; i < text_.size(); ++i)
    if (editable(i)) return i;
  return std::nullopt;
}

std::optional<std::size_t> FieldBuffer::prev_editable(std::size_t before) const {
  // The test precedes the decrement, so the unsigned index stops at 0 without wrapping, and
  // `before` itself is excluded.
  for (std::size_t i = std::min(before, text_.size()); i-- > 0;)
    if (editable(i)) return i;
  return std::nullopt;
}

void FieldBuffer::moved() {
  clear_pending_ = false;
  full_ = false;
  std::size_t n = shown();
  if (pos_ < offset_) offset_ = pos_;
  // Scrolls just far enough: with 10 columns shown from 0, position 10 moves the offset to 1.
  if (n > 0 && pos_ >= offset_ + n) offset_ = pos_ - n + 1;
}

bool FieldBuffer::type(int key, bool insert) {
  if (!editable(pos_)) full_ = true;  // a field that takes no characters at all
  if (full_) return false;
  // Checked before the clearing below, so a refused key leaves the old value and the pending clear
  // intact.
  std::optional<char> c = accept(picture_, pos_, key);
  if (!c) return false;
  if (clear_pending_) {
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (editable(i)) text_[i] = ' ';
    pos_ = next_editable(0).value_or(0);
  }
  if (insert) {
    // Shift the editable positions from the cursor on one place to the right; in a full field
    // the last character drops off, as the classic run time does.
    std::optional<std::size_t> last = prev_editable(text_.size());
    std::optional<std::size_t> to = last;
    // Copies from the right end so that no character is overwritten before it has moved: X
    // inserted at position 1 of "abc " gives "aXbc".
    while (to && *to > pos_) {
      std::optional<std::size_t> from = prev_editable(*to);
      if (!from || *from < pos_) break;
      text_[*to] = text_[*from];
      to = from;
    }
  }
  text_[pos_] = *c;
  std::optional<std::size_t> next = next_editable(pos_ + 1);
  if (next) pos_ = *next;
  moved();
  // On the last position the cursor stays on the character just typed. Set after moved(), which
  // resets it.
  full_ = !next;
  return true;
}

void FieldBuffer::left() {
  if (std::optional<std::size_t> p = prev_editable(pos_)) pos_ = *p;
  moved();
}

void FieldBuffer::right() {
  if (std::optional<std::size_t> p = next_editable(pos_ + 1)) pos_ = *p;
  moved();
}

void FieldBuffer::home() {
  pos_ = next_editable(0).value_or(0);
  moved();
}

void FieldBuffer::end() {
  std::optional<std::size_t> last_char;
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (editable(i) && text_[i] != ' ') last_char = i;
  if (!last_char) {
    home();
    return;
  }
  // For "ab  " this is position 2; in a field filled to its end the cursor stays on the last
  // character.
  pos_ = next_editable(*last_char + 1).value_or(*last_char);
  moved();
}

// Closes the gap across literals: deleting position 0 of "12-34" under "99-99" gives "23-4 ".
void FieldBuffer::delete_at(std::size_t i) {
  if (!editable(i)) return;
  std::size_t to = i;
  for (std::optional<std::size_t> from = next_editable(i + 1); from;
       from = next_editable(*from + 1)) {
    text_[to] = text_[*from];
    to = *from;
  }
  text_[to] = ' ';
}

void FieldBuffer::del() {
  delete_at(pos_);
  moved();
}

void FieldBuffer::backspace() {
  // After typing into the last position the cursor still stands on that character, so it is
  // deleted in place; moved() then ends this state and the next backspace steps left.
  if (full_) {
    delete_at(pos_);
  } else if (std::optional<std::size_t> p = prev_editable(pos_)) {
    pos_ = *p;
    delete_at(pos_);
  }
  moved();
}

}  // namespace host
