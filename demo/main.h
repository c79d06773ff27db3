// MAIN of the demonstration program and its swap-trace warning.
#pragma once

#include <array>
#include <string>

#include "host/item.h"

namespace direva {

// MAIN: the main screen, the menu loop and the closing screen. Any non-nil cArg (the first
// command-line parameter) selects the monochrome palette.
void main(const host::Item& cArg);
// SWAPWARNIN: the warning box with three tones, until a key.
void swapwarnin();

// The fixed lines of the main screen, for checks.
extern const char* const kTitle;
const std::string& notice_line();
const std::array<std::string, 5>& credits();

}  // namespace direva
