// The host's colour notation: one attribute per colour pair ("W+/B", "GR*/R", "I", "U", "X"),
// and colour settings of up to five comma-separated pairs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// A PC text attribute: bits 0-3 foreground (bit 3 bright), bits 4-6 background, bit 7 blink.
using Attr = std::uint8_t;

inline constexpr int kColourEntries = 5;
inline constexpr std::string_view kDefaultColour = "W/N,N/W,N,N,N/W";

// Reads one colour pair; nullopt when it cannot be read (an empty pair included).
std::optional<Attr> parse_pair(std::string_view pair);
// The attribute in the host's notation, e.g. "W+/B", "N/W", "GR+*/R".
std::string format_attr(Attr a);

// The five entries in force (standard, enhanced, border, background, unselected) and the
// colour setting's text that set them, as SETCOLOR() gives it back.
struct ColourSetting {
  std::array<Attr, kColourEntries> attr{0x07, 0x70, 0x00, 0x00, 0x70};
  std::array<std::string, kColourEntries> names{"W/N", "N/W", "N", "N", "N/W"};
  std::string text{kDefaultColour};
  Attr standard() const { return attr[0]; }
  Attr enhanced() const { return attr[1]; }
  Attr unselected() const { return attr[4]; }
};

// Applies a colour setting to the one in force. The empty text gives the default; entries that
// are left out take their default; an entry that cannot be read keeps its value in `now`;
// entries after the fifth are ignored.
ColourSetting apply_colour_setting(const ColourSetting& now, std::string_view text);

}  // namespace host
