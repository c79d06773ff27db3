// JSON text for km5's --json output: valid JSON whatever bytes a file or a setting holds.
#pragma once

#include <string>

namespace km5tool::json {

// "key": "TEXT" when text is well-formed UTF-8 (quote, backslash and control characters
// escaped, everything else as it is); otherwise "key": null, "key_hex": "HEX" with every byte
// as two upper-case hex digits, so no byte is ever read as another character.
std::string text_member(const std::string& key, const std::string& text);
// A JSON string of ASCII or well-formed UTF-8 text.
std::string quoted(const std::string& text);

}  // namespace km5tool::json
