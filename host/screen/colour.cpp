// Reading and writing the host's colour notation.
#include "host/screen/colour.h"
#include "host/text.h"

#include <vector>

namespace host {
namespace {

// Converts between colour notation and attribute bytes. parse_pair() cuts a pair at the slash,
// lets parse_half() collect each side into a Half and merges the two into one byte; format_attr()
// goes back by indexing kLetters with the three colour bits. apply_colour_setting() runs
// parse_pair() on each comma-separated entry and rebuilds the setting's text from the resulting
// names instead of copying its input.
constexpr const char* kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// Markers are kept apart from the colour because parse_pair() applies them to the whole pair,
// whichever side they stand on.
struct Half {
  int colour = 0;
  bool bright = false, blink = false, inverse = false, underline = false, blank = false;
};

// One side of the "/": colour letters (combined), digits, and the markers + * I U X.
bool parse_half(std::string_view s, Half& h) {
  int number = -1;
  for (char raw : s) {
    char c = ascii_upper(raw);
    switch (c) {
      case 'N': break;
      // Letters set bits, so their order does not matter: G and R give 2 | 4 = 6.
      case 'B': h.colour |= 1; break;
      case 'G': h.colour |= 2; break;
      case 'R': h.colour |= 4; break;
      case 'W': h.colour |= 7; break;
      case '+': h.bright = true; break;
      case '*': h.blink = true; break;
      case 'I': h.inverse = true; break;
      case 'U': h.underline = true; break;
      case 'X': h.blank = true; break;
      case ' ': break;
      default:
        if (c < '0' || c > '9') return false;
        // The limit is tested after each digit, so a long row of digits is refused before it can
        // overflow.
        number = (number < 0 ? 0 : number) * 10 + (c - '0');
        if (number > 15) return false;
    }
  }
  if (number >= 0) {
    // Bit 3 of the number is brightness: 14 gives colour 6 and bright, the same as "GR+".
    h.colour |= number & 7;
    h.bright = h.bright || (number & 8);
  }
  return true;
}

// The result has at least one part: an empty text gives one empty part, and a trailing comma adds
// an empty one at the end.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return parts;
}

}  // namespace

std::optional<Attr> parse_pair(std::string_view pair) {
  pair = trim_spaces(pair);
  if (pair.empty()) return std::nullopt;
  std::size_t slash = pair.find('/');
  if (slash != std::string_view::npos && pair.find('/', slash + 1) != std::string_view::npos)
    return std::nullopt;
  Half fore, back;
  // Without a slash the whole text is the foreground and the background stays 0, so "W" gives
  // 0x07.
  if (!parse_half(pair.substr(0, slash), fore)) return std::nullopt;
  if (slash != std::string_view::npos && !parse_half(pair.substr(slash + 1), back))
    return std::nullopt;
  bool bright = fore.bright || back.bright;
  bool blink = fore.blink || back.blink;
  int fg = fore.colour, bg = back.colour;
  // The order of these three steps counts: blank comes last so that it copies the final
  // background. "IX" first becomes 0 on 7, then 7 on 7, which is 0x77.
  if (fore.inverse || back.inverse) fg = 0, bg = 7;
  if (fore.underline || back.underline) fg = 1;  // the monochrome adapter's underline attribute
  if (fore.blank || back.blank) fg = bg;
  // For "W+/B" this is 7 | 8 | 1 << 4 = 0x1F.
  return static_cast<Attr>((fg & 7) | (bright ? 8 : 0) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
}

std::string format_attr(Attr a) {
  std::string s = kLetters[a & 7];
  if (a & 8) s += '+';
  if (a & 0x80) s += '*';
  s += '/';
  s += kLetters[(a >> 4) & 7];
  return s;
}

ColourSetting apply_colour_setting(const ColourSetting& now, std::string_view text) {
  ColourSetting next;  // entries that are left out take their default
  // Only a wholly blank text resets everything; in ",W/B" the empty first entry cannot be read and
  // keeps its present value.
  if (trim_spaces(text).empty()) return next;
  std::vector<std::string_view> parts = split(text);
  // Cutting the list here keeps the index below within the five-element arrays.
  if (parts.size() > kColourEntries) parts.resize(kColourEntries);
  next.text.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // With "W+/B,,R/N" entries 0 and 2 are set, entry 1 comes from `now`, and entries 3 and 4 keep
    // their defaults; the text then names just the first three.
    if (std::optional<Attr> a = parse_pair(parts[i])) {
      next.attr[i] = *a;
      next.names[i] = ascii_upper(trim_spaces(parts[i]));
    } else {
      next.attr[i] = now.attr[i];
      next.names[i] = now.names[i];
    }
    if (i) next.text += ',';
    next.text += next.names[i];
  }
  return next;
}

}  // namespace host
