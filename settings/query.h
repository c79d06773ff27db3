// The slots as the application sees them: the typed answers behind kalimor::value and
// kalimor::name, and KM5VALUE and KM5NAME, the host's callable adapters over them.
#pragma once

#include <optional>
#include <string>

#include "host/extend.h"
#include "kalimor/settings.h"

namespace km5 {

// The answer for keyword through the text lookup entry in force, as the host asks; the kind
// comes from the last-matched kind byte.
kalimor::Value answer(const char* keyword);
// Slot index 0 to 27 asked by its stored name; null for any other index.
kalimor::Value answer(int index);
// The stored name of slot index 0 to 27 up to its first space; nullopt for any other index.
std::optional<std::string> short_name(int index);

// The one rule for a value given outside the host (the C++ and C interface, every km5 output):
// a value is its cell's text without the trailing spaces the brander fills the cell with, which
// are never data; a text that was nothing but that filling is a slot set without a value, as
// an empty text is. Only KM5VALUE, the host's own answer, keeps the cell's text as it stands.
std::string_view without_cell_padding(std::string_view cell_text);
kalimor::Value without_cell_padding(kalimor::Value answer);

// KM5VALUE(keyword or number 1-28): the slot's value, "ON", "OFF" or "NULL".
void km5value(host::Frame& frame);
// KM5NAME(number 1-28): the slot's name up to its first space, or "NULL".
void km5name(host::Frame& frame);

// The same, called directly from C++ with host values: the host program's own answers.
std::string value_of(const host::Item& keyword_or_number);
inline std::string value_of(std::string_view keyword) { return value_of(host::Item::text(keyword)); }
inline std::string value_of(int number) { return value_of(host::Item::number(number)); }
std::string name_of(const host::Item& number);

}  // namespace km5
