// Storing a value found by the settings text search into a slot, by the rules of its source.
#pragma once

#include "settings/observer.h"

namespace km5 {

// From a prepared configuration file: values end at a space or ";".
void store_from_config(int slot, const char* value, const Source& from);
// From the EVAR variable or a "//" argument: values end at ";", lower case is raised.
void store_from_outside(int slot, const char* value, const Source& from);

// Copies value into the slot's cell: up to count characters, upper-casing "a" to "z", ending at
// the zero byte, at ";" and (when stop_at_space) at a space. True when the value was cut.
bool copy_value(int slot, const char* value, std::size_t count, bool stop_at_space);

}  // namespace km5
