// The one reading of a settings text into its entries, as the settings text search walks them:
// the all-at-once search and km5 check both take the entries from here.
#pragma once

#include <cstddef>
#include <string_view>

namespace km5 {

// One entry of a settings text.
struct TextEntry {
  const char* keyword = nullptr;  // its first byte
  std::size_t length = 0;         // up to a delimiter, ";" or the zero byte
  // Where the search puts the value (after one delimiter and the blanks that follow it); nullptr
  // when ";" ends the keyword, which only environment mode takes, for an empty value.
  const char* value = nullptr;
  // Where the entry ends: its ";", the text's zero byte or the CR of a CR LF pair.
  const char* end = nullptr;
  // The last CR LF pair in the keyword after its first byte, or nullptr: a search that fails on
  // the keyword before that pair meets it and ends there.
  const char* crlf = nullptr;
  // More than the blank steps stand before it: no search reads its keyword, every search moves
  // on past it. Its keyword is what follows the blanks, value nullptr.
  bool beyond_blanks = false;

  std::string_view keyword_text() const { return {keyword, length}; }
  // Whether the text goes on after this entry (it ends in ";").
  bool more() const { return *end == ';'; }
};

// Walks the entries of a zero-terminated text up to its zero byte or a CR LF pair that ends it.
// An entry with an empty keyword before ";" is yielded too: it holds nothing.
class EntrySplitter {
 public:
  explicit EntrySplitter(const char* text);
  // The next entry into e; false when the text has no more.
  bool next(TextEntry& e);

 private:
  const char* p_;    // where the next entry starts, nullptr at the end
  const char* end_;  // the text's zero byte
};

}  // namespace km5
