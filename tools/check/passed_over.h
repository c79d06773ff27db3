// Why the resolution passed a settings file over as if it were absent, in words for km5 check.
#pragma once

#include <string>

#include "host/settings_file.h"

namespace km5tool {

// "passed over as if absent: ..." with the link, file or folder concerned and its owner.
std::string passed_over_words(const host::PassedOver& passed);

}  // namespace km5tool
