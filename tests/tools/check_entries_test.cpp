// km5 check reads settings texts into entries by the search's own rules: on random texts, the
// first entry it sees for a keyword is exactly where the search finds that keyword's value.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "settings/cfgfile.h"
#include "settings/search.h"
#include "tools/check/entries.h"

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
        if (!e.blank_limit && e.value != km5tool::kNoValue &&
            km5::keyword_matches(e.keyword, keyword) && km5tool::reaches(e, keyword)) {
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
TEST(CheckEntries, WalkedLinesAreTheLinesOfTheKeywords) {
  std::mt19937 rng(1806);
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += random_text(rng);
    const km5::Lines lines(text);
    km5tool::LineWalk walk(lines.starts());
    for (const auto& e : km5tool::split_entries(text, false)) {
      ASSERT_EQ(walk.line_of(e.start), lines.line_of(e.start))
          << testing::PrintToString(text) << " at " << e.start;
    }
  }
}

}  // namespace
