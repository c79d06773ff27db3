// Numbered settings of the host (SET): colour, cursor, device, confirm, scoreboard, wrap,
// message row and centring, and the rest kept as values.
#pragma once

#include "host/item.h"

namespace host {

namespace setting {
inline constexpr int kTypeahead = 14, kColor = 15, kCursor = 16, kDevice = 20, kBell = 26,
                     kConfirm = 27, kEscape = 28, kInsert = 29, kExit = 30, kIntensity = 31,
                     kScoreboard = 32, kDelimiters = 33, kDelimChars = 34, kWrap = 35,
                     kMessage = 36, kMcenter = 37, kScrollBreak = 38, kCount = 38;
}  // namespace setting

// The value of setting n (nil for an unknown number).
Item set(int n);
// Changes setting n and returns its previous value. A value of the wrong type leaves the
// setting as it was; logical settings also take "ON" and "OFF".
Item set(int n, const Item& value);
// Back to the values of a fresh start (colour and cursor included).
void reset_sets();

// Shorthands for the settings that the toolkit reads.
bool set_on(int n);     // a logical setting
int set_number(int n);  // a numeric setting

}  // namespace host
