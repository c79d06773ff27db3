// The settings panel: the label template of the main screen and of the edit window, and the
// places where the 28 slot values stand.
#pragma once

namespace direva {

// Where each value stands is the demo's table of fields (demo/fields.h).

// The nine label rows at column 2 of rows 4 to 12, in the current colour: the main screen's
// (76 characters each) and the edit window's (74, with a colon between name and value).
void draw_labels();
void draw_edit_labels();
// All 28 values in the current colour, queried anew.
void draw_values();

}  // namespace direva
