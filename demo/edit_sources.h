// What a save would brand that the user did not put there: values that the edit table took from
// a configuration file, the user log, the variable or an argument and still holds unchanged.
// Branded, they would reach every later user of the program, so the edit window asks first.
#pragma once

#include <string>
#include <vector>

#include "demo/stuff.h"
#include "kalimor/settings.h"

namespace direva {

struct Untyped {
  std::string keyword, value;  // as the pair list sends them
  kalimor::Source source;      // where the program got the value at start
};

// The entries of `now` that a save sends, hold what the table was built with (`built`), and were
// set at start by a source other than the executable's own block, in the table's order.
std::vector<Untyped> untyped_values(const Stuff& now, const Stuff& built);

// The list in lines of at most `width` characters, grouped by source ("file DEFAULT.CFG:
// NOALERT=ON E=0"), at most `rows` of them: the last says how many more values there are when
// they do not all fit.
std::vector<std::string> untyped_lines(const std::vector<Untyped>& list, std::size_t width,
                                       std::size_t rows);

}  // namespace direva
