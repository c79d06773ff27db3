// The settings panel: the label template of the main screen and of the edit window, and the
// places where the 28 slot values stand.
#pragma once

#include <array>
#include <string_view>

namespace direva {

struct Place {
  int row, col;
};

// Where the values of the 23 fixed slots start, in the order of the edit table.
extern const std::array<Place, 23> kValuePlaces;
// User keyword n (0-4): its name at column 58, its value at column 68, on row 8 + n.
inline constexpr int kUdkRow = 8, kUdkNameCol = 58, kUdkValueCol = 68;

// The nine label rows at column 2 of rows 4 to 12, in the current colour: the main screen's
// (76 characters each) and the edit window's (74, with a colon between name and value).
void draw_labels();
void draw_edit_labels();
// All 28 values in the current colour, queried anew.
void draw_values();

}  // namespace direva
