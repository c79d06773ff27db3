// JSON strings and the hex field that carries bytes that are not UTF-8.
#include "tools/json.h"

#include <cstdio>

#include "host/text.h"

namespace km5tool::json {

// Turns byte strings into JSON text. text_member builds on quoted for its keys and for well-formed
// values, and spells other bytes out in hex.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string text_member(const std::string& key, const std::string& text) {
  if (host::is_utf8(text)) return quoted(key) + ": " + quoted(text);
  std::string hex;
  for (unsigned char c : text) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", c);
    hex += pair;
  }
  return quoted(key) + ": null, " + quoted(key + "_hex") + ": \"" + hex + "\"";
}

}  // namespace km5tool::json
