// The nearest-name hint: the one name within reach of a keyword, one edit for names of up to
// three characters and two for longer ones, a swap of two letters being one.
#include "brander/nearest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The hints, which compare a keyword only with names of a near length, give what comparing it
// with every name gives.
TEST(Nearest, HintsAreTheOneNameWithinReach) {
  const std::vector<std::string> names{"F",      "X",      "E",        "DYNF",     "XSEG",
                                       "SWAPK",  "NOIDLE", "SWAPPATH", "TEMPPATH", "CGACURS",
                                       "DIREVA", "COLOUR", "SIZE"};
  const km5brand::NameHints hints(names);
  std::mt19937 rng(2412);
  const std::string letters = "FXEDYNSGWAPKOILTMHCURVZ";
  for (int n = 0; n < 20000; ++n) {
    std::string keyword = names[rng() % names.size()];
    for (int edits = static_cast<int>(rng() % 4); edits > 0; --edits) {
      std::size_t at = keyword.empty() ? 0 : rng() % (keyword.size() + 1);
      char c = letters[rng() % letters.size()];
      switch (rng() % 3) {
        case 0: keyword.insert(at, 1, c); break;
        case 1:
          if (at < keyword.size()) keyword.erase(at, 1);
          break;
        default:
          if (at < keyword.size()) keyword[at] = c;
      }
    }
    std::string want;
    int near = 0;
    for (const auto& name : names) {
      if (km5brand::edit_distance(keyword, name) <= km5brand::hint_distance(name.size()))
        ++near, want = name;
    }
    if (near != 1) want.clear();
    ASSERT_EQ(hints.nearest(keyword), want) << keyword;
  }
}

// Misspellings within reach of a slot name: transpositions count one edit.
TEST(Nearest, EditDistance) {
  EXPECT_EQ(km5brand::edit_distance("NOIDEL", "NOIDLE"), 1u);
  EXPECT_EQ(km5brand::edit_distance("swapath", "SWAPPATH"), 1u);
  EXPECT_EQ(km5brand::edit_distance("", "F"), 1u);
  EXPECT_EQ(km5brand::edit_distance("BADCAHCE", "BADCACHE"), 1u);
  EXPECT_EQ(km5brand::edit_distance("XSEG", "DYNF"), 4u);
}

// How far a keyword may stray, by the length of the name: the reach itself, not only its use.
TEST(Nearest, ReachGrowsWithTheName) {
  struct Case {
    const char* keyword;
    const char* name;
    const char* hint;
  };
  const Case cases[] = {
      {"FX", "F", "F"},      // one-letter name: one edit
      {"FXY", "F", ""},      // two edits: too far
      {"DR", "DIR", "DIR"},  // three letters: one edit
      {"DXY", "DIR", ""},    // three letters, two edits: too far
      {"XIRY", "DIR", ""},
      {"DYNX", "DYNF", "DYNF"},  // four letters: two edits reach
      {"DXNX", "DYNF", "DYNF"},
      {"XXNX", "DYNF", ""},  // three edits: too far
      {"SWAPATH", "SWAPPATH", "SWAPPATH"},
      {"NOIDEL", "NOIDLE", "NOIDLE"},  // a swap is one edit
      {"noidle", "NOIDLE", "NOIDLE"},  // case does not count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(km5brand::nearest_name(c.keyword, {c.name}), c.hint) << c.keyword << " / " << c.name;
  }
  // Within reach of two names: no hint would be sure.
  EXPECT_EQ(km5brand::nearest_name("FY", {"F", "Y"}), "");
}

}  // namespace
