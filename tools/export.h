// km5 show --format cfg and --format shell: the settings stored in an executable written as a
// configuration file or as lines for a shell. A slot that the form cannot carry is left out and
// named on standard error; the result is then 1, else 0.
#pragma once

#include <string>
#include <vector>

#include "tools/stored.h"

namespace km5tool {

int print_cfg(const std::string& file, const std::vector<SlotView>& views);
int print_shell(const std::vector<SlotView>& views);

}  // namespace km5tool
