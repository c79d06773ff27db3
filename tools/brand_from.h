// The pairs that give a program the settings stored in another (km5 brand TARGET --from SOURCE).
#pragma once

#include <string>
#include <vector>

#include "tools/brand_report.h"

namespace km5tool {

// Reads SOURCE's block and gives a pair for every slot it holds set, in slot order: each value
// that is set, each switch ON or OFF (a switch always holds one of the two), each user keyword
// by its name. 0, or the exit status once the failure to read SOURCE is reported.
int pairs_from(const std::string& source, std::vector<WrittenPair>& pairs);

}  // namespace km5tool
