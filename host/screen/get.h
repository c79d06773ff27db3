// The form editor: entry fields (GET) with position, accessor, picture and entry condition, and
// READMODAL over a list of them.
#pragma once

#include <functional>
#include <optional>
#include "host/source_location.h"
#include <string>
#include <vector>

#include "host/item.h"
#include "host/screen/picture.h"

namespace host {

class Get {
 public:
  // accessor(nullptr) reads the variable, accessor(&value) assigns it. `when` is the entry
  // condition, asked each time the cursor is about to enter the field.
  Get(int row, int col, std::function<Item(const Item*)> accessor, std::string picture = "",
      std::function<bool(Get&)> when = {}, std::string name = "");

  int row() const { return row_; }
  int col() const { return col_; }
  const std::string& picture() const { return picture_text_; }
  const std::string& name() const { return name_; }

  // Entry 1 the unselected colour, entry 2 the colour while the field is edited (entry 1 too
  // when there is none). Made from entries 5 and 2 of SETCOLOR at construction.
  std::string colorspec() const { return colorspec_; }
  void set_colorspec(std::string setting) { colorspec_ = std::move(setting); }
  // Keeps setting as the field's colour setting and shows the field in it.
  void colordisp(const std::string& setting);

  Item var_get() const;
  void var_put(const Item& value);

  // Draws the field's current value: while it is edited the text under edit in entry 2,
  // otherwise the variable's value under the picture in entry 1.
  void display();

  // The editor's side. Only character values are edited; a field of any other type is shown
  // empty and the form passes over it.
  bool pre_validate();  // the entry condition (true without one)
  bool has_focus() const { return buffer_.has_value(); }
  void set_focus();     // loads the variable into the text under edit, and displays it
  void kill_focus();    // drops the text under edit, and displays the variable
  void assign();        // the text under edit into the variable
  FieldBuffer* buffer() { return buffer_ ? &*buffer_ : nullptr; }
  void place_cursor() const;  // at the edit position, or the field's start

 private:
  int row_, col_;
  std::function<Item(const Item*)> accessor_;
  std::string picture_text_;
  Picture picture_;
  std::function<bool(Get&)> when_;
  std::string name_;
  std::string colorspec_;
  std::optional<FieldBuffer> buffer_;
};

using GetList = std::vector<Get>;

// READMODAL: fields are visited in list order, a field whose entry condition gives false is
// skipped, and the field being left is assigned unless it is left with Esc. Keys inside a
// field: characters (overwrite, or insert after Ins), Del, Backspace, Left, Right, Home, End.
// Between fields: Up and Shift-Tab to the previous one, Down, Tab and Enter to the next one,
// Ctrl-Home to the first; typing past the last position moves on unless SET CONFIRM is on.
// The form ends by Enter (or typing out) on the last field, PgUp, PgDn, Ctrl-W, Esc (cancel,
// while SET ESCAPE is on), and by Up on the first or Down on the last field while SET EXIT is
// on; LASTKEY() is then the key that ended it. Keys stuffed with KEYBOARD are typed as if from
// the keyboard; a key with a bound handler runs it with the caller's name and line and the
// field's name, then the field is redrawn. The cursor is shown in the field (the larger shape
// in insert mode) and given back its shape at the end.
void readmodal(GetList& gets, host::source_location caller = host::source_location::current());

}  // namespace host
