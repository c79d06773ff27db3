// MEMOEDIT with editing off: a read-only viewer of text whose lines end in CR LF, wrapped at
// word boundaries to the width of its region.
#pragma once

#include "host/source_location.h"
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Shows text in rows top..bottom, columns left..right, in the standard colour in force at the
// call. Up and Down scroll by a line, PgUp and PgDn by a window, Ctrl-PgUp and Ctrl-PgDn go to
// the start and the end of the text, Home and End to the start and end of the cursor's line,
// Left and Right move the cursor, Ctrl-Home to the window's first row; Esc or Ctrl-W end it.
// A key with a bound handler (SETKEY) runs it with the caller's name and line, and the viewer
// then repaints its region as it was.
void memoedit_view(const std::string& text, int top, int left, int bottom, int right,
                   host::source_location caller = host::source_location::current());

// The lines the viewer shows for text at a width: CR LF (and a lone LF, and the soft return
// 141 LF) end a line, tabs go to the next multiple of 4 columns, and a line longer than the
// width breaks after its last word that fits (a word longer than the width is cut). A width
// below 1 counts as 1.
std::vector<std::string> wrap_text(std::string_view text, int width);

}  // namespace host
