// One settings text searched for many keywords in a single pass over it. A configuration file is
// searched for all its slot names; this reads the text once instead of once per slot.
#pragma once

#include <cstddef>

namespace km5 {

// results[k] becomes exactly what search_settings(text, keywords[k], environment_mode) gives:
// the same position in text (or kEmptyValue), or nullptr. entries, when given, gets where the
// keyword of each found entry starts (nullptr for none). text must be zero-terminated; it is
// not changed.
void search_all(const char* text, const char* const* keywords, std::size_t count,
                const char** results, bool environment_mode = false,
                const char** entries = nullptr);

}  // namespace km5
