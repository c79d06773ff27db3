// Internal: the key reader of the viewer and the form editor. It runs bound handlers as
// wait_key does, and lets the caller repaint after each one, since a handler may draw over it.
#pragma once

#include <functional>
#include <source_location>
#include <string_view>

namespace host::detail {

// Waits for a key without limit; while the key has a bound handler, runs it with (procedure
// name, line, readvar) of `caller`, then calls `after_handler` and waits again.
int wait_key_repainting(std::string_view readvar, std::source_location caller,
                        const std::function<void()>& after_handler);

}  // namespace host::detail
