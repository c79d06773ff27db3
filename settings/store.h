// Storing a value found by the settings text search into a slot, by the rules of its source.
#pragma once

#include "settings/observer.h"

namespace km5 {

// Stores a found value into the slot as the slot table lets the source (setter) set it, or
// tells the observer of the refusal. From a prepared configuration file values end at a space
// or ";"; from the EVAR variable or a "//" argument at ";", lower case raised.
void store_value(int slot, const char* value, const Source& from, Setter setter);

// The names a source is searched for: the slots it may set, and with them, when the observer
// wants to hear of refusals, the ones it may not. A slot without a name is never found.
bool searched_for(int slot, Setter setter);

// Copies value into the slot's cell: up to count characters, upper-casing "a" to "z", ending at
// the zero byte, at ";" and (when stop_at_space) at a space. True when the value was cut.
bool copy_value(int slot, const char* value, std::size_t count, bool stop_at_space);

}  // namespace km5
