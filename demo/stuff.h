// The edit window's table of 28 {value, keyword} entries, kept for the run, and the pair list
// that a save hands to the brander.
#pragma once

#include <array>
#include <string>

#include "demo/fields.h"
#include "host/item.h"

namespace direva {

struct StuffEntry {
  std::string value;
  std::string keyword;
};
using Stuff = std::array<StuffEntry, kFields.size()>;

// Entries follow the demo's table of fields (demo/fields.h): its order, its widths.

// Builds the table from KM5VALUE and KM5NAME.
Stuff build_stuff();
// Blanks every value that reads "NULL" or whose keyword is empty, keeping its length.
void blank_unusable(Stuff& stuff);
// {keyword, value} pairs, trailing spaces removed, of every entry with both non-empty.
host::Item pair_list(const Stuff& stuff);

}  // namespace direva
