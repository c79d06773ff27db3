// Printing km5 check's account.
#pragma once

#include <cstdio>

#include "tools/check_report.h"

namespace km5tool {

void print_text(const Report& r, std::FILE* out);
void print_json(const Report& r, std::FILE* out);

}  // namespace km5tool
