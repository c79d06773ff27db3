// Internal to the terminal backend: whether the terminal's description allows a full-screen
// program at all.
#pragma once

#include <optional>
#include <string>

namespace host {

// Why the terminal of type term (TERM's value, or null) cannot be used, or nothing when it can:
// an unknown type, or no cursor addressing (a dumb or hard-copy terminal).
std::optional<std::string> unusable_terminal(const char* term);

}  // namespace host
