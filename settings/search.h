// The settings text search: find a keyword in a settings text (entries separated by ";") and
// give back where its value begins. One routine serves the EVAR variable, each "//" argument and
// each prepared configuration or user log file.
#pragma once

namespace km5 {

// The position of the first character of the value, or nullptr when the keyword is not found.
// In environment mode a keyword directly before ";" gives an empty value (a pointer to "").
// text must be zero-terminated; it is not changed.
const char* search_settings(const char* text, const char* keyword, bool environment_mode);

// The empty value that environment mode gives for a keyword directly before ";".
extern const char kEmptyValue[];

}  // namespace km5
