// The small text rules that every part of the tree shares: ASCII case, blanks and widths, and
// showing bytes that a terminal would act on. They live with the host because every library,
// tool and test links it, and none of them is particular to settings.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Upper-casing touches "a" to "z" only: code page bytes above 0x7F stay as they are, whatever
// the locale says.
constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr char ascii_upper(char c) { return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_upper(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Blanks. The views point into the text passed in.
std::string_view drop_trailing_spaces(std::string_view text);
std::string_view drop_leading_blanks(std::string_view text);  // spaces and tabs
std::string_view trim_spaces(std::string_view text);          // both ends, spaces only
// The text up to its first zero byte, as a C string holding it would end; all of it when none.
std::string_view up_to_zero(std::string_view text);
// The text cut or filled with spaces to exactly width bytes, for fixed fields and columns.
std::string fit_width(std::string_view text, std::size_t width);

// Bytes below 0x20 and 0x7F: a terminal takes them as commands, not as characters.
constexpr bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }
// Whether every byte is printable ASCII (neither a control byte nor above 0x7F), eight at a time.
bool printable_ascii(std::string_view text);
// One byte as "\xHH", in upper-case hex.
std::string hex_byte(unsigned char c);
// The text with each byte for which show_as_hex(byte) holds written as \xHH.
template <class Pick>
std::string escape_bytes(std::string_view text, Pick show_as_hex) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (show_as_hex(c)) {
      out += hex_byte(c);
    } else {
      out += ch;
    }
  }
  return out;
}
// Control bytes as \xHH, every other byte as it is (for output that scripts read).
std::string escape_controls(std::string_view text);
// Control bytes and bytes that are not part of a well-formed UTF-8 character as \xHH, so that
// any text can be put on a terminal.
std::string escaped(std::string_view text);
// Whether every byte of text above 0x7F is part of a well-formed UTF-8 character.
bool is_utf8(std::string_view text);

}  // namespace host
