// The one way every km5 command words a usage error, kept beside the commands so that whatever
// links them (km5 itself, the benchmarks) has it.
#include <cstdio>

#include "tools/commands.h"

namespace km5tool {

int usage_error(const char* command, const std::string& why, const char* usage) {
  std::fprintf(stderr, "km5: %s: %s\n%s\n", command, why.c_str(), usage);
  return kUsage;
}

}  // namespace km5tool
