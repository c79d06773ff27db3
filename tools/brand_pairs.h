// The pairs of a brand of many files, checked once before the first file: what every program
// built with the library would refuse (a value its slot cannot take, a misspelt slot name) is
// told once, and no file is touched, rather than once a file.
#pragma once

#include <optional>
#include <string>

#include "brander/result.h"
#include "tools/brand_report.h"

namespace km5tool {

struct PairsRefusal {
  std::string message;  // fit for a terminal
  km5brand::Code code;
};

// Applies the run's pairs to the block as the library ships it. A pair that block refuses, or
// whose keyword names no slot but is one edit or so from a slot's name (unless new user keywords
// may be added), is refused for the whole list; user keywords, which differ from file to file,
// are left to each file.
std::optional<PairsRefusal> refused_for_every_file(const BrandRun& run);

}  // namespace km5tool
