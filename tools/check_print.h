// Printing km5 check's account.
#pragma once

#include <cstdio>
#include <string>

#include "tools/check_report.h"

namespace km5tool {

void print_text(const Report& r, std::FILE* out);
void print_json(const Report& r, std::FILE* out);
// The same document as a string.
std::string json_document(const Report& r);

}  // namespace km5tool
