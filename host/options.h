// The host's two option lookup entries. Until a library replaces them they answer from the "//"
// arguments and then the variable CLIPPER.
#pragma once

#include <cstdint>

namespace host {

// Text lookup: the value text, valid for the rest of the run, or nullptr for none.
using TextLookup = const char* (*)(const char* keyword);
// Numeric lookup: a 16-bit number, -1 when absent.
using NumericLookup = std::int16_t (*)(const char* keyword);

// Calls through the entries in force, as the host's own code and KM5VALUE do.
const char* option_text(const char* keyword);
std::int16_t option_number(const char* keyword);

// Replaces both entries together with all signals blocked, so that no handler can run a lookup
// while only one of them is replaced.
void replace_lookups(TextLookup text, NumericLookup numeric);
// The host's own entries (reset_for_tests puts them back).
const char* host_text_lookup(const char* keyword);
std::int16_t host_numeric_lookup(const char* keyword);

// The numeric reading of a lookup answer: leading digits in 16 bits, -1 for none.
std::int16_t number_from_answer(const char* answer);

}  // namespace host
