// Windows of the toolkit.
#include "toolkit/window.h"

#include "host/screen/screen.h"
#include "host/screen/sets.h"

namespace toolkit {

// Opening a window records the screen and its settings before drawing; closing writes that record
// back. The record lives with the caller, so nothing here keeps a list of open windows.
static_assert(kDoubleFrame.substr(0, 8) == host::kBoxDouble && kDoubleFrame.substr(8) == " ",
              "the windows' frame is the host's double box with a blank fill");

WindowRecord window_record(int top, int left, int bottom, int right) {
  WindowRecord w;
  w.cursor_shape = host::set_number(host::setting::kCursor);
  w.colour = host::set(host::setting::kColor).str();
  w.cursor_row = host::row();
  w.cursor_col = host::col();
  w.top = top, w.left = left, w.bottom = bottom, w.right = right;
  w.saved = host::savescreen(top, left, bottom, right);
  return w;
}

WindowRecord tw_makewnd(int top, int left, int bottom, int right, const host::Item& title,
                        const host::Item& colour) {
  // Taken before the colour, cursor and frame change, or closing would restore the window's own
  // state.
  WindowRecord w = window_record(top, left, bottom, right);
  if (colour.is_text()) host::setcolor(colour.str());
  host::setcursor(1);
  host::dispbox(top, left, bottom, right, kDoubleFrame);
  if (title.is_text()) {
    // One column in, so the title leaves the corner of the frame visible.
    host::setpos(top, left + 1);
    host::dispout("[" + title.str() + "]");
  }
  return w;
}

// If an outer window were closed first, closing the inner one would paint part of the outer back.
void tw_closwnd(const WindowRecord& w) {
  host::set(host::setting::kCursor, host::Item::number(w.cursor_shape));
  host::set(host::setting::kColor, host::Item::text(w.colour));
  host::setpos(w.cursor_row, w.cursor_col);
  host::restscreen(w.top, w.left, w.bottom, w.right, w.saved);
}

}  // namespace toolkit
