// km5 check reads settings texts into entries by the search's own rules: on random texts, the
// first entry it sees for a keyword is exactly where the search finds that keyword's value.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "settings/cfgfile.h"
#include "settings/search.h"
#include "tools/check_entries.h"

namespace {

std::string random_text(std::mt19937& rng) {
  static const char* const kPieces[] = {"F", "X", "FX", "f", "x", ";", "=", ":", " ", "\t", "/",
                                        "//", "\n", "a", "ON", "\r\n", "\r"};
  std::string t;
  int pieces = std::uniform_int_distribution<int>(0, 14)(rng);
  for (int i = 0; i < pieces; ++i) {
    if (std::uniform_int_distribution<int>(0, 60)(rng) == 0) t += std::string(511 + i % 3, ' ');
    t += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(rng)];
  }
  return t;
}

TEST(CheckEntries, FirstEntryIsWhereTheSearchFindsIt) {
  std::mt19937 rng(1405);
  int failures = 0;
  for (int n = 0; n < 40000 && failures < 5; ++n) {
    const std::string text = random_text(rng);
    const bool env = n % 2 == 1;
    const auto entries = km5tool::split_entries(text, env);
    for (const char* keyword : {"F", "X", "FX", "F/", "A"}) {
      const char* found = km5::search_settings(text.c_str(), keyword, env);
      const km5tool::TextEntry* first = nullptr;
      for (const auto& e : entries) {
        if (!e.blank_limit && e.value != km5tool::kNoValue && km5tool::keyword_matches(e.keyword, keyword) &&
            km5tool::reaches(e, keyword)) {
          first = &e;
          break;
        }
      }
      bool same = first ? found && (found == km5::kEmptyValue ? first->semicolon
                                                               : found == text.c_str() + first->value)
                        : found == nullptr;
      if (!same) {
        ADD_FAILURE() << testing::PrintToString(text) << (env ? " (environment mode)" : "") << " keyword "
                      << keyword << ": search " << (found ? std::to_string(found - text.c_str()) : "none")
                      << ", entries " << (first ? std::to_string(first->value) : "none");
        ++failures;
      }
    }
  }
}

// The one walk that numbers the entries' lines gives the line a search for each keyword gives.
TEST(CheckEntries, NumberedLinesAreTheLinesOfTheKeywords) {
  std::mt19937 rng(1806);
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += random_text(rng);
    const km5::Lines lines(text);
    std::vector<km5tool::TextEntry> entries = km5tool::split_entries(text, false);
    km5tool::number_lines(entries, lines.starts());
    for (const auto& e : entries) {
      ASSERT_EQ(e.line, lines.line_of(e.start)) << testing::PrintToString(text) << " at " << e.start;
    }
  }
}

// The hints, which compare a keyword only with names of a near length, give what comparing it
// with every name gives.
TEST(CheckEntries, HintsAreTheOneNameWithinReach) {
  const std::vector<std::string> names{"F", "X", "E", "DYNF", "XSEG", "SWAPK", "NOIDLE", "SWAPPATH",
                                       "TEMPPATH", "CGACURS", "DIREVA", "COLOUR", "SIZE"};
  const km5tool::NameHints hints(names);
  std::mt19937 rng(2412);
  const std::string letters = "FXEDYNSGWAPKOILTMHCURVZ";
  for (int n = 0; n < 20000; ++n) {
    std::string keyword = names[rng() % names.size()];
    for (int edits = static_cast<int>(rng() % 4); edits > 0; --edits) {
      std::size_t at = keyword.empty() ? 0 : rng() % (keyword.size() + 1);
      char c = letters[rng() % letters.size()];
      switch (rng() % 3) {
        case 0: keyword.insert(at, 1, c); break;
        case 1: if (at < keyword.size()) keyword.erase(at, 1); break;
        default: if (at < keyword.size()) keyword[at] = c;
      }
    }
    std::string want;
    int near = 0;
    for (const auto& name : names) {
      if (km5tool::edit_distance(keyword, name) <= km5tool::hint_distance(name.size())) ++near, want = name;
    }
    if (near != 1) want.clear();
    ASSERT_EQ(hints.nearest(keyword), want) << keyword;
  }
}

// Misspellings within reach of a slot name: transpositions count one edit.
TEST(CheckEntries, EditDistance) {
  EXPECT_EQ(km5tool::edit_distance("NOIDEL", "NOIDLE"), 1u);
  EXPECT_EQ(km5tool::edit_distance("swapath", "SWAPPATH"), 1u);
  EXPECT_EQ(km5tool::edit_distance("", "F"), 1u);
  EXPECT_EQ(km5tool::edit_distance("BADCAHCE", "BADCACHE"), 1u);
  EXPECT_EQ(km5tool::edit_distance("XSEG", "DYNF"), 4u);
}

}  // namespace
