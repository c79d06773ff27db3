// The option lookup service: the install that redirects the host's two lookups, the slot lookup
// that answers the text lookup, and the numeric lookup.
#pragma once

#include <cstdint>

namespace km5 {

// Replaces both host lookup entries; registered among the host's start-up initialisers.
void install();
// The answer text (pointing into a value cell or at "ON") or nullptr for none. The first call of
// the run resolves the slots before it answers.
const char* slot_lookup(const char* keyword);
// The answer's leading digits in 16 bits; -1 for none.
std::int16_t numeric_lookup(const char* keyword);

// Whether a stored slot name matches keyword: exact, but a space in the stored name ends it.
bool name_matches(const char* stored, const char* keyword);

}  // namespace km5
