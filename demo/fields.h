// The demo's one table of the slots it shows, in the order of the panel, the edit table and
// the form: where the panel writes each value (and the edit window puts its field), the
// field's picture, and the width of its entry in the edit table.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "settings/slots.h"

namespace direva {

struct Place {
  int row, col;
};

// How the edit window treats a field.
enum class Entry {
  kSwitch,  // ONOFF takes the keyboard; the space bar toggles it
  kTyped,   // typed into under its picture
  kShown,   // shown, never entered (the brand identifier)
};

struct Field {
  km5::Slot slot;
  Place at;                  // the value's first cell
  std::string_view picture;  // the edit field's picture; none for a switch
  std::size_t width;         // the edit table's value is filled or cut to it; 0 keeps it whole
  Entry entry;
  Place name_at{-1, -1};  // a user keyword's name, left of its value
};

// User keywords hold their full 10 characters in 8 columns, and SWAPK five digits, so that a
// save without edits brands back exactly what is stored.
inline constexpr std::size_t kUdkWidth = 10;
// On the panel a user keyword shows as its name in 8 columns, ": ", and its value in 10.
inline constexpr std::size_t kUdkShownName = 8, kUdkShownValue = 10;

inline constexpr std::array<Field, km5::kSlotCount> kFields{{
    {km5::U, {4, 11}, "", 3, Entry::kSwitch},
    {km5::INFO, {5, 11}, "", 3, Entry::kSwitch},
    {km5::XSAFE, {6, 11}, "", 3, Entry::kSwitch},
    {km5::NOIDLE, {7, 11}, "", 3, Entry::kSwitch},
    {km5::SWAPPATH, {8, 13}, "@K!", 32, Entry::kTyped},
    {km5::TEMPPATH, {9, 13}, "@K!", 32, Entry::kTyped},
    {km5::SERIAL, {10, 13}, "@K!", 32, Entry::kTyped},
    {km5::LOGFILE, {11, 13}, "@K!", 32, Entry::kTyped},
    {km5::CFGFILE, {12, 13}, "@K!", 32, Entry::kTyped},
    {km5::SQUAWK, {4, 26}, "", 3, Entry::kSwitch},
    {km5::CGACURS, {5, 26}, "", 3, Entry::kSwitch},
    {km5::NOALERT, {6, 26}, "", 3, Entry::kSwitch},
    {km5::BADCACHE, {7, 26}, "", 3, Entry::kSwitch},
    {km5::SWAPTRACE, {4, 42}, "", 3, Entry::kSwitch},
    {km5::STDERR, {5, 39}, "@K 9999", 0, Entry::kTyped},
    {km5::SWAPK, {6, 39}, "@K 99999", 0, Entry::kTyped},
    {km5::XSEG, {7, 39}, "@K 9999", 0, Entry::kTyped},
    {km5::E, {4, 52}, "@K 9999", 0, Entry::kTyped},
    {km5::F, {5, 52}, "@K 9999", 0, Entry::kTyped},
    {km5::X, {6, 52}, "@K 9999", 0, Entry::kTyped},
    {km5::DYNF, {7, 52}, "@K 9999", 0, Entry::kTyped},
    {km5::EVAR, {4, 67}, "@K!", 10, Entry::kTyped},
    {km5::USERID, {5, 67}, "@K!", 10, Entry::kTyped},
    {km5::UDK1, {8, 68}, "@S8!", kUdkWidth, Entry::kShown, {8, 58}},
    {km5::UDK2, {9, 68}, "@KS8!", kUdkWidth, Entry::kTyped, {9, 58}},
    {km5::UDK3, {10, 68}, "@KS8!", kUdkWidth, Entry::kTyped, {10, 58}},
    {km5::UDK4, {11, 68}, "@KS8!", kUdkWidth, Entry::kTyped, {11, 58}},
    {km5::UDK5, {12, 68}, "@KS8!", kUdkWidth, Entry::kTyped, {12, 58}},
}};

// The slot's number for KM5VALUE and KM5NAME (1 to 28).
constexpr int slot_number(const Field& f) { return static_cast<int>(f.slot) + 1; }
constexpr bool is_user_keyword(const Field& f) { return km5::kSlots[f.slot].user_keyword; }

namespace field_checks {
// Every slot once; switches exactly where the slot is a switch; a name place exactly for the
// user keywords, on the row of their value.
constexpr bool covers_every_slot_once() {
  std::array<int, km5::kSlotCount> seen{};
  for (const Field& f : kFields) {
    if (f.slot < 0 || static_cast<std::size_t>(f.slot) >= km5::kSlotCount) return false;
    if (++seen[static_cast<std::size_t>(f.slot)] != 1) return false;
    bool is_switch = km5::kSlots[f.slot].kind == km5::kSwitch;
    if (is_switch != (f.entry == Entry::kSwitch) || is_switch != f.picture.empty()) return false;
    bool named = f.name_at.row >= 0;
    if (named != is_user_keyword(f) || (named && f.name_at.row != f.at.row)) return false;
  }
  return true;
}
constexpr bool places_inside_the_panel() {
  for (const Field& f : kFields)
    if (f.at.row < 4 || f.at.row > 12 || f.at.col < 2 || f.at.col > 77) return false;
  return true;
}
static_assert(covers_every_slot_once(), "the demo's table must show each slot once, as its kind");
static_assert(places_inside_the_panel(), "values stand on the panel's rows 4 to 12");
static_assert(kUdkWidth == km5::kUdkNameSize - 1 && kUdkWidth == km5::kind_chars(km5::kUdkValue),
              "a user keyword's entries hold its whole stored name and value");
}  // namespace field_checks

}  // namespace direva
