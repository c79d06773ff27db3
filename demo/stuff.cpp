// Edit table and pair list.
#include "demo/stuff.h"

#include "demo/fields.h"
#include "host/text.h"
#include "kalimor/settings.h"
#include "settings/query.h"

namespace direva {

// Turns the table of fields into padded text entries, and those entries back into pairs. Entry i
// belongs to field i until pair_list trims the padding and skips entries left empty. pair_list
// does not test for "NULL" itself, so blank_unusable has to run first to keep such values out.
Stuff build_stuff() {
  Stuff stuff;
  for (std::size_t i = 0; i < stuff.size(); ++i) {
    const Field& f = kFields[i];
    if (is_user_keyword(f)) {
      int n = slot_number(f);
      stuff[i].keyword = host::fit_width(kalimor::name(n).value_or("NULL"), f.width);
      stuff[i].value = km5::value_of(n);
    } else {
      stuff[i].keyword = km5::kSlots[f.slot].name;
      stuff[i].value = km5::value_of(stuff[i].keyword);
    }
    // A width of 0 leaves the value at its own length, unpadded and uncut.
    if (f.width) stuff[i].value = host::fit_width(stuff[i].value, f.width);
  }
  return stuff;
}

void blank_unusable(Stuff& stuff) {
  for (StuffEntry& e : stuff) {
    if (host::drop_trailing_spaces(e.value) == "NULL" ||
        host::drop_trailing_spaces(e.keyword).empty()) {
      e.value.assign(e.value.size(), ' ');
    }
  }
}

host::Item pair_list(const Stuff& stuff) {
  host::Array pairs;
  for (const StuffEntry& e : stuff) {
    std::string keyword(host::drop_trailing_spaces(e.keyword)), value(host::drop_trailing_spaces(e.value));
    if (keyword.empty() || value.empty()) continue;
    pairs.push_back(host::Item::array({host::Item::text(keyword), host::Item::text(value)}));
  }
  return host::Item::array(std::move(pairs));
}

}  // namespace direva
