// The entry splitter: each entry's keyword, value and end as the settings text search walks them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/entries.h"

namespace {

// An entry as offsets: keyword start and text, value (-1 for none), end, CR LF (-1), beyond.
struct Seen {
  int keyword;
  std::string text;
  int value;
  int end;
  int crlf;
  bool beyond;
  bool operator==(const Seen&) const = default;
};

// Each pointer the splitter hands back is turned into its distance from text.c_str(), so text must
// stay unchanged while s walks it. A null pointer becomes -1, which no real offset can be.
std::vector<Seen> split(const std::string& text) {
  std::vector<Seen> out;
  km5::EntrySplitter s(text.c_str());
  auto at = [&](const char* p) { return p ? static_cast<int>(p - text.c_str()) : -1; };
  for (km5::TextEntry e; s.next(e);) {
    out.push_back({at(e.keyword), std::string(e.keyword_text()), at(e.value), at(e.end), at(e.crlf), e.beyond_blanks});
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.keyword << " " << testing::PrintToString(s.text) << " value " << s.value << " end " << s.end
            << " crlf " << s.crlf << (s.beyond ? " beyond" : "") << "}";
}

// An entry's end is the offset of its ";" or of the end of the text: in "F:20;X:100" F ends at 4
// and X starts at 5. A blank ends nothing, so "F:20 X:100" is one entry up to 10. NOIDLE before a
// ";" has no value (-1), while a last "F" has an empty one at 1, its own end.
TEST(EntrySplitter, EntriesWithTheirPositions) {
  // One blank more than the 512 steps the search takes: F at 513 is marked beyond and loses its
  // value, but X after the ";" is read as usual.
  const std::string blanks(513, ' ');
  const struct {
    std::string text;
    std::vector<Seen> entries;
  } cases[] = {
      {"F:20;X:100", {{0, "F", 2, 4, -1, false}, {5, "X", 7, 10, -1, false}}},
      {"F:20 X:100", {{0, "F", 2, 10, -1, false}}},
      {"NOIDLE;F:20", {{0, "NOIDLE", -1, 6, -1, false}, {7, "F", 9, 11, -1, false}}},
      {"//F = 20", {{2, "F", 4, 8, -1, false}}},
      {"F", {{0, "F", 1, 1, -1, false}}},
      {";;F:1", {{0, "", -1, 0, -1, false}, {1, "", -1, 1, -1, false}, {2, "F", 4, 5, -1, false}}},
      {"F:1\r\nX:2", {{0, "F", 2, 3, -1, false}}},
      {"AB\r\nC=1;D", {{0, "AB\r\nC", 6, 7, 2, false}, {8, "D", 9, 9, -1, false}}},
      {blanks + "F:1;X:2", {{513, "F", -1, 516, -1, true}, {517, "X", 519, 520, -1, false}}},
      {blanks + ";X:2", {{514, "X", 516, 517, -1, false}}},
      {"  \r\nF:1", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text), c.entries) << testing::PrintToString(c.text);
}

}  // namespace
