// Drawing for the menu: item texts with coloured hot letters, the message row, and the error
// hook of the menu's variable probe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

inline constexpr char kHotMarker = '~';

// SAYCOLOR: text without its tildes at (row, col) in `colour`; the character after the first
// tilde again in entry 5 of `colour` (and what follows it) when there is one. The colours in
// force afterwards are those before the call.
void saycolor(int row, int col, std::string_view text, std::string_view colour);
// SAYMESSAGE: the message on the message row (setting 36; 0 shows nothing), centred when
// setting 37 is on, in the current colours.
void saymessage(const std::optional<std::string>& message);
// RECOVERERR: ends the innermost recovery sequence with nil.
[[noreturn]] void recovererr();

}  // namespace toolkit
