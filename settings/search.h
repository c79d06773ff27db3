// The settings text search: find a keyword in a settings text (entries separated by ";") and
// give back where its value begins. One routine serves the EVAR variable, each "//" argument and
// each prepared configuration or user log file.
#pragma once

#include <cstddef>

namespace km5 {

// The position of the first character of the value, or nullptr when the keyword is not found.
// In environment mode a keyword directly before ";" gives an empty value (a pointer to "").
// text must be zero-terminated; it is not changed.
const char* search_settings(const char* text, const char* keyword, bool environment_mode);

// The empty value that environment mode gives for a keyword directly before ";".
extern const char kEmptyValue[];

// Shared with the many-keyword search, which walks the entries as this one does. Blank skipping
// between entries stops after this many steps (a blank or a "//" pair each), and what lies
// beyond counts as the end of the text; a CR LF pair ends the text too.
inline constexpr std::size_t kMaxBlankSteps = 512;
constexpr bool is_crlf(const char* p) { return p[0] == '\r' && p[1] == '\n'; }

}  // namespace km5
