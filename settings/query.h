// KM5VALUE and KM5NAME: the application's view of the slots, registered with the host by name.
#pragma once

#include <string>

#include "host/extend.h"

namespace km5 {

// KM5VALUE(keyword or number 1-28): the slot's value, "ON", "OFF" or "NULL".
void km5value(host::Frame& frame);
// KM5NAME(number 1-28): the slot's name up to its first space, or "NULL".
void km5name(host::Frame& frame);

// The same, called directly from C++.
std::string value_of(const host::Item& keyword_or_number);
std::string name_of(const host::Item& number);

}  // namespace km5
