// Code page 437 glyph table.
#include "host/screen/cp437.h"

#include <array>

namespace host {
namespace {

// Maps code page 437 bytes to Unicode and back, and encodes the result as UTF-8. The two tables
// hold the bytes below 32 and from 0x80 up; the rest is ASCII apart from 0x7F. The way back
// searches the forward mapping, so a changed glyph is changed in both directions.
constexpr char32_t kLow[32] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

constexpr std::u32string_view kHigh =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// cp437_to_unicode() indexes with byte - 0x80, up to 127, so a shorter table would be read past
// its end.
static_assert(kHigh.size() == 128);

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<std::uint8_t>(u);
  // The search starts at 1 because byte 0 shows the same blank as 0x20. Control characters such as
  // U+000A find nothing, since the low bytes stand for glyphs.
  for (int b = 1; b < 256; ++b)
    if (cp437_to_unicode(static_cast<std::uint8_t>(b)) == u) return static_cast<std::uint8_t>(b);
  return std::nullopt;
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    // For example, U+2588 becomes E2 96 88.
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace host
