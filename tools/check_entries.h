// km5 check's view of a settings text's entries, read by the settings core's own splitter, and
// the nearest slot name for a keyword that names no slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brander/nearest.h"
#include "settings/entries.h"

namespace km5tool {

inline constexpr std::size_t kNoValue = static_cast<std::size_t>(-1);

struct TextEntry {
  std::size_t start = 0;         // the keyword's first byte
  std::size_t end = 0;           // after the entry's last byte that is not a blank
  std::string_view keyword;      // as the search reads it: into the text split
  std::size_t value = kNoValue;  // where the search puts its value; kNoValue: never matched
  bool semicolon = false;        // ";" ends the keyword
  bool blank_limit = false;      // the keyword lies beyond the search's blank steps
  // A CR LF pair inside an earlier entry's keyword ends the text for every keyword sought but
  // those that begin with that keyword's bytes before the pair (upper-cased here).
  std::string only_for;
  int line = 0;  // a file's line of the keyword, from 1, once number_lines has run
};

// Whether the search for sought gets as far as the entry.
bool reaches(const TextEntry& e, std::string_view sought);

// The entries of text (up to its zero byte or, outside a prepared file, a CR LF pair), each
// where the search sees it. In environment mode a keyword that ";" ends has an empty value.
std::vector<TextEntry> split_entries(const std::string& text, bool environment_mode);
// The same entries one by one, held nowhere.
class EntryReader {
 public:
  EntryReader(const std::string& text, bool environment_mode);
  // The next entry into e (every member refilled but line); false when there are no more.
  bool next(TextEntry& e);

 private:
  const std::string& text_;
  bool environment_mode_;
  km5::EntrySplitter splitter_;
  std::string only_for_;
  bool done_ = false;
};

// The lines of offsets met in order: line_starts holds where lines 2, 3, ... begin. One walk
// over both, not a search for each offset.
class LineWalk {
 public:
  explicit LineWalk(const std::vector<std::size_t>& line_starts) : starts_(line_starts) {}
  // The line of offset, from 1; offset is no smaller than the one before.
  int line_of(std::size_t offset) {
    while (next_ < starts_.size() && starts_[next_] <= offset) ++next_;
    return static_cast<int>(next_) + 1;
  }

 private:
  const std::vector<std::size_t>& starts_;
  std::size_t next_ = 0;  // the first line start past the last offset
};

// Gives each entry, in the order split_entries gives them, the line of its keyword.
void number_lines(std::vector<TextEntry>& entries, const std::vector<std::size_t>& line_starts);

// Whether an entry's keyword is the keyword sought by the search's rule: a space ends the one
// sought, and a letter of the entry counts as its upper case.
bool keyword_matches(std::string_view entry_keyword, std::string_view sought);

// The slot name hints live with the brander, which gives them in its causes too.
using km5brand::edit_distance;
using km5brand::hint_distance;
using km5brand::NameHints;
using km5brand::nearest_name;

}  // namespace km5tool
