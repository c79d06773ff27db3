// Pictures of the form editor and the text of one field being edited under a picture. Pure
// logic, no screen: what a picture means, which keys a position takes, and the edit operations.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// A picture is "@" followed by function letters, then optionally a space and a template; a
// picture without "@" is all template. Functions: K clears the field when the first key typed
// is a character, ! upper-cases every letter typed, S<n> shows the field in n columns that
// scroll over a longer value; other functions are accepted and ignored.
// Template characters: 9 digits; # digits, signs and spaces; A letters; N letters and digits;
// X anything; ! anything, letters upper-cased; L T, F, Y or N; Y Y or N. Any other template
// character is a literal that stands in the field and is never typed over.
struct Picture {
  bool clear_on_type = false;  // K
  bool upper = false;          // !
  std::size_t scroll = 0;      // S<n>; 0: the whole field is shown
  std::string mask;            // the template; empty for none
};

Picture parse_picture(std::string_view text);
bool is_mask_char(char c);

// What a key typed at position pos of the field stores there (upper-casing applied), or
// nothing when the picture refuses it. Only codes 32 to 255 can be typed.
std::optional<char> accept(const Picture& picture, std::size_t pos, int key);

// The text of a field under edit. Its width is the template's length when there is one (the
// value padded with spaces or cut), else the value's length; literals of the template stand at
// their places and letters are upper-cased as the picture says.
class FieldBuffer {
 public:
  FieldBuffer(const Picture& picture, std::string_view value);

  const std::string& text() const { return text_; }
  std::size_t width() const { return text_.size(); }
  std::size_t pos() const { return pos_; }  // where the cursor stands (0 when width is 0)
  // The columns shown and the first position shown in them.
  std::size_t shown() const;
  std::size_t offset() const { return offset_; }
  // The last position was typed into (or the field takes no characters at all): the cursor
  // cannot move on, and further characters are refused until the cursor moves.
  bool full() const { return full_; }
  bool changed() const { return text_ != original_; }

  // Types a key in overwrite or insert mode (an insert pushes the last character off the end).
  // False when it was refused: the picture does not take it, or the field is full.
  bool type(int key, bool insert);
  void left();
  void right();
  void home();
  void end();        // after the last character that is not a space
  void del();        // the character at the cursor; the rest of the field moves left
  void backspace();  // the character before the cursor (at the cursor when the field is full)

 private:
  bool editable(std::size_t i) const;
  std::optional<std::size_t> next_editable(std::size_t from) const;  // from itself onwards
  std::optional<std::size_t> prev_editable(std::size_t before) const;
  void delete_at(std::size_t i);
  void moved();  // ends K and full, keeps the cursor in view

  Picture picture_;
  std::string text_, original_;
  std::size_t pos_ = 0, offset_ = 0;
  bool clear_pending_ = false, full_ = false;
};

}  // namespace host
