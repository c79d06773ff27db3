// The edit window's table of 28 {value, keyword} entries, kept for the run, and the pair list
// that a save hands to the brander.
#pragma once

#include <array>
#include <string>

#include "host/item.h"

namespace direva {

struct StuffEntry {
  std::string value;
  std::string keyword;
};
using Stuff = std::array<StuffEntry, 28>;

// Entry order of the table: the panel's order, then the five user keywords.
extern const std::array<const char*, 23> kStuffKeywords;

// Width of an entry's value: filled with spaces or cut to it; 0 keeps the value as returned.
// User keywords hold their full 10 characters, so that a save without edits brands back
// exactly what is stored.
std::size_t stuff_width(std::size_t entry);

// Builds the table from KM5VALUE and KM5NAME.
Stuff build_stuff();
// Blanks every value that reads "NULL" or whose keyword is empty, keeping its length.
void blank_unusable(Stuff& stuff);
// {keyword, value} pairs, trailing spaces removed, of every entry with both non-empty.
host::Item pair_list(const Stuff& stuff);

}  // namespace direva
