// The settings text search: find a keyword in a settings text (entries separated by ";") and
// give back where its value begins. One routine serves the EVAR variable, each "//" argument and
// each prepared configuration or user log file.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/text.h"

namespace km5 {

// The position of the first character of the value, or nullptr when the keyword is not found.
// In environment mode a keyword directly before ";" gives an empty value (a pointer to "").
// text must be zero-terminated; it is not changed.
const char* search_settings(const char* text, const char* keyword, bool environment_mode);

// The empty value that environment mode gives for a keyword directly before ";".
extern const char kEmptyValue[];

// The keyword rule, which every search and km5 check's reading keep: the keyword sought ends at
// its first space (or its zero byte), and an entry's keyword is it when every byte is the sought
// one or has it as its upper case (slot names are upper case: "swapk" is SWAPK).
constexpr bool ends_sought(char k) { return k == '\0' || k == ' '; }
inline bool keyword_byte_matches(char entry, char sought) {
  return entry == sought || host::ascii_upper(entry) == sought;
}
// The part of a keyword that a search seeks: up to its first space.
constexpr std::string_view sought_keyword(std::string_view keyword) {
  return keyword.substr(0, keyword.find(' '));
}
// Whether an entry's keyword is the keyword sought, by the rule above.
bool keyword_matches(std::string_view entry_keyword, std::string_view sought);

// Shared with the many-keyword search, which walks the entries as this one does. Blank skipping
// between entries stops after this many steps (a blank or a "//" pair each), and what lies
// beyond counts as the end of the text; a CR LF pair ends the text too.
inline constexpr std::size_t kMaxBlankSteps = 512;
constexpr bool is_crlf(const char* p) { return p[0] == '\r' && p[1] == '\n'; }

}  // namespace km5
