// Entry fields: the variable behind them, their colours and their drawing.
#include "host/screen/get.h"

#include <algorithm>

#include "host/screen/screen.h"

namespace host {
namespace {

// Draws an entry field and moves its value between the variable and an edit buffer. set_focus()
// loads the buffer through the accessor, assign() writes its text back and kill_focus() discards
// it, so an edit is lost unless assign() comes first. Whether the buffer exists also decides which
// colour entry and which text display() uses. Entries of a colour setting are counted from 1, and
// one past the end reads as empty.
std::string_view entry(std::string_view setting, int n) {
  for (; n > 1; --n) {
    std::size_t comma = setting.find(',');
    if (comma == std::string_view::npos) return {};
    setting.remove_prefix(comma + 1);
  }
  return setting.substr(0, setting.find(','));
}

// The attribute of entry n of the field's colour setting: entry 2 falls back on entry 1, and an
// entry that cannot be read on the colours of the moment.
Attr field_attr(std::string_view setting, int n) {
  std::optional<Attr> a = parse_pair(entry(setting, n));
  // With the setting "W/N" there is no second entry, so the focused field is drawn in W/N too.
  if (!a && n == 2) a = parse_pair(entry(setting, 1));
  if (a) return *a;
  return n == 2 ? colour_setting().enhanced() : colour_setting().unselected();
}

}  // namespace

// picture_ is parsed from picture_text_ because the parameter has been moved from by then;
// picture_text_ must therefore be declared first.
Get::Get(int row, int col, std::function<Item(const Item*)> accessor, std::string picture,
         std::function<bool(Get&)> when, std::string name)
    : row_(row), col_(col), accessor_(std::move(accessor)), picture_text_(std::move(picture)),
      picture_(parse_picture(picture_text_)), when_(std::move(when)), name_(std::move(name)) {
  const ColourSetting& now = colour_setting();
  // The unselected pair becomes entry 1 and the enhanced pair entry 2. The names are copied now,
  // so a later change of the colour setting leaves this field's colours alone.
  colorspec_ = now.names[4] + "," + now.names[1];
}

void Get::colordisp(const std::string& setting) {
  colorspec_ = setting;
  display();
}

// A null argument asks the accessor for the value; var_put() passes a pointer to store one.
Item Get::var_get() const { return accessor_ ? accessor_(nullptr) : Item{}; }

void Get::var_put(const Item& value) {
  if (accessor_) accessor_(&value);
}

void Get::display() {
  std::string shown;
  if (buffer_) {
    shown = buffer_->text().substr(buffer_->offset(), buffer_->shown());
  } else {
    // Without focus a temporary buffer formats the variable's current value, shown from its start.
    FieldBuffer plain(picture_, var_get().str());
    shown = plain.text().substr(0, plain.shown());
  }
  setpos(row_, col_);
  dispout(shown, format_attr(field_attr(colorspec_, buffer_ ? 2 : 1)));
  if (buffer_) place_cursor();
}

bool Get::pre_validate() { return !when_ || when_(*this); }

void Get::set_focus() {
  buffer_.emplace(picture_, var_get().str());
  display();
}

void Get::kill_focus() {
  buffer_.reset();
  display();
}

void Get::assign() {
  if (buffer_) var_put(Item::text(buffer_->text()));
}

void Get::place_cursor() const {
  // The inner minimum keeps the difference from going below zero, the outer one holds the cursor
  // on the last visible column: offset 5, position 15 and 10 shown give 10, cut to 9.
  std::size_t at = buffer_ ? std::min(buffer_->pos() - std::min(buffer_->offset(), buffer_->pos()),
                                      buffer_->shown() ? buffer_->shown() - 1 : 0)
                           : 0;
  setpos(row_, col_ + static_cast<int>(at));
}

}  // namespace host
