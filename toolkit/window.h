// Framed windows that put back the screen, colours, cursor shape and cursor position on close.
#pragma once

#include <string>
#include <string_view>

#include "host/item.h"

namespace toolkit {

// The windows' frame: double line clockwise from the top-left corner, then the fill.
inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";

// Everything needed to undo a window; owned by the caller.
struct WindowRecord {
  int cursor_shape = 1;   // setting 16 before the window opened
  std::string colour;     // setting 15 before the window opened
  int cursor_row = 0, cursor_col = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  std::string saved;      // SAVESCREEN of the rectangle, frame included
};

// What closing puts back, taken before anything is drawn: for windows opened in a way of their own.
WindowRecord window_record(int top, int left, int bottom, int right);
// TW_MAKEWND: double frame, cleared inside, in `colour` when it is a string (else the current
// colours); "[title]" on the top edge when `title` is a string; cursor switched on.
WindowRecord tw_makewnd(int top, int left, int bottom, int right, const host::Item& title = {},
                        const host::Item& colour = {});
// TW_CLOSWND: cursor shape, colours, cursor position and the screen as they were. Nested
// windows are closed innermost first.
void tw_closwnd(const WindowRecord& w);

}  // namespace toolkit
