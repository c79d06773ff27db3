// The light-bar menu: items declared one by one with hot letters marked by "~", then run under
// the cursor keys.
#pragma once

#include <optional>
#include "host/source_location.h"
#include <string>
#include <string_view>
#include <vector>

#include "host/item.h"

namespace toolkit {

// XM_PROMPT: declares an item at (row, col) and draws it at once in the current colours; the
// message shows on the message row while the item is highlighted.
void xm_prompt(int row, int col, std::string_view text,
               std::optional<std::string> message = std::nullopt);

// XM_MENU: runs the items declared since the last menu and returns the chosen item's number,
// or 0 for Esc or when none was declared. `accessor` reads the menu variable without an
// argument and assigns it with one; a variable that does not exist is created as a public
// variable named `var_name`. Keys in `exit_keys` choose the highlighted item. A key with a
// SETKEY handler runs it with the caller's procedure name and line, after the highlighted
// item's number has been assigned to the menu variable.
int xm_menu(const host::Block& accessor, std::string_view var_name,
            const std::optional<std::vector<int>>& exit_keys = std::nullopt,
            host::source_location caller = host::source_location::current());

}  // namespace toolkit
