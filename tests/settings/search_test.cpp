// The settings text search, as a table of texts, keywords and modes.
#include <gtest/gtest.h>

#include <string>

#include "settings/search.h"

namespace {

// A null value and an empty one are different results: for NOIDLE;F:20, the keyword NOIDLE gives
// an empty value in environment mode and none outside it.
struct Case {
  std::string text;
  std::string keyword;
  bool env;
  const char* value;  // the text from the value's first character, or nullptr for none
};

// A text as a test's name shows it: control characters escaped, a long run of blanks counted.
std::string shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // The run comes out as zero when the character at i is no blank; blanks that reach the end of
    // the text are counted up to its size.
    std::size_t run = text.find_first_not_of(' ', i);
    run = (run == std::string::npos ? text.size() : run) - i;
    if (run > 4) {
      out += "<" + std::to_string(run) + " blanks>";
      i += run;
      continue;
    }
    const char c = text[i++];
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "«" << shown(c.text) << "»«" << shown(c.keyword) << "»" << (c.env ? " env" : "");
}

class Search : public ::testing::TestWithParam<Case> {};

TEST_P(Search, Finds) {
  const Case& c = GetParam();
  const char* found = km5::search_settings(c.text.c_str(), c.keyword.c_str(), c.env);
  if (!c.value) {
    // The message is streamed only when the check fails, and then found is not null.
    EXPECT_EQ(found, nullptr) << "found «" << found << "»";
  } else {
    ASSERT_NE(found, nullptr);
    // Comparing the rest of the text, not the value alone, pins the position: F:1;F:2 must give
    // 1;F:2, the first entry.
    EXPECT_STREQ(found, c.value);
  }
}

// With 511 blanks in front F is still found; with 513 it is not, yet X after the next semicolon
// is.
const std::string kBlanks513(513, ' ');

// Letter case is forgiven one way: keyword F matches f:20, but keyword f does not match F:20. In
// F:20 X:100 no X is found, since a blank starts no new entry. F = 20 gives = 20, because the
// blank already ends the keyword and the equals sign stays in the value.
INSTANTIATE_TEST_SUITE_P(
    Text, Search,
    ::testing::Values(
        Case{"F:20;X:100", "F", false, "20;X:100"}, Case{"F:20;X:100", "X", false, "100"},
        Case{"F:20 X:100", "X", false, nullptr}, Case{"F:20 X:100", "F", false, "20 X:100"},
        Case{"f:20", "F", false, "20"}, Case{"F:20", "f", false, nullptr},
        Case{"f:20", "f", false, "20"}, Case{"NOIDLE;F:20", "NOIDLE", true, ""},
        Case{"NOIDLE;F:20", "NOIDLE", false, nullptr}, Case{"NOIDLE;F:20", "F", false, "20"},
        Case{"X;XSEG:8", "XSEG", true, "8"}, Case{"SWAP:C:\\", "SWAPPATH", false, nullptr},
        Case{"SWAPPATH:C:\\", "SWAP", false, nullptr},
        Case{"DIREVA=ABC", "DIREVA    ", false, "ABC"}, Case{"F:20", "", false, nullptr},
        Case{"F = 20", "F", false, "= 20"}, Case{"F=20", "F", false, "20"},
        Case{"F 20", "F", false, "20"}, Case{"F\t20", "F", false, "20"},
        Case{"F20", "F", false, nullptr}, Case{"//F:20", "F", false, "20"},
        Case{"  // F:  30", "F", false, "30"}, Case{"F", "F", false, ""},
        Case{"X:1;F", "F", true, ""}, Case{"F:1;F:2", "F", false, "1;F:2"},
        Case{"FX:1;F:2", "F", false, "2"}, Case{"F:1\r\nX:2", "X", false, nullptr},
        Case{"\r\nF:1", "F", false, nullptr}, Case{kBlanks513 + "F:1;X:2", "F", false, nullptr},
        Case{kBlanks513 + "F:1;X:2", "X", false, "2"},
        Case{std::string(511, ' ') + "F:1", "F", false, "1"}, Case{";;F:3", "F", false, "3"},
        Case{"F;X:2", "F", false, nullptr},
        Case{"DEFAULT DEFAULT.CFG ;", "DEFAULT", false, "DEFAULT.CFG ;"}));

}  // namespace
