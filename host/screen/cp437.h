// Code page 437 as Unicode: every byte is a glyph, 0x01-0x1F and 0x7F included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

char32_t cp437_to_unicode(std::uint8_t byte);
// The byte whose glyph is u; nullopt when code page 437 has no such glyph.
std::optional<std::uint8_t> unicode_to_cp437(char32_t u);
void append_utf8(std::string& out, char32_t u);
// A text of code page 437 bytes as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace host
