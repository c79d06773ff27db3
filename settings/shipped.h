// The block as a freshly linked program holds it, built at compile time: the program's own block
// starts from it, and a value taken out of a branded file goes back to it.
#pragma once

#include "settings/refblock.h"

namespace km5 {
namespace shipped_detail {

constexpr void put_word(Image& img, std::size_t at, std::uint16_t v) {
  img[at] = static_cast<std::uint8_t>(v & 0xFF);
  img[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace shipped_detail

// Built at compile time only (consteval): the marker text appears nowhere else in the program.
consteval Image shipped_image() {
  using shipped_detail::put_word;
  Image img{};
  constexpr char marker[] = "KM5REFDATA 5.2";
  for (std::size_t i = 0; i < 14; ++i) img[i] = static_cast<std::uint8_t>(marker[i]);
  std::uint8_t* b = img.data() + kMarkerSize;
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    const SlotDef& s = kSlots[i];
    if (s.user_keyword) {
      std::string_view name = i == UDK1 ? kShippedUdk1Name : std::string_view{};
      for (std::size_t c = 0; c < name.size(); ++c) b[s.name_at + c] = static_cast<std::uint8_t>(name[c]);
    } else {
      for (std::size_t c = 0; c < s.name.size(); ++c) b[s.name_at + c] = static_cast<std::uint8_t>(s.name[c]);
    }
    b[s.cell_at] = static_cast<std::uint8_t>(s.kind | (s.shipped_set ? kFlag : 0));
    for (std::size_t c = 0; c < s.shipped.size(); ++c) b[s.cell_at + 1 + c] = static_cast<std::uint8_t>(s.shipped[c]);
    put_word(img, kMarkerSize + kTableAt + 4 * i, static_cast<std::uint16_t>(kDataOrigin + s.name_at));
    put_word(img, kMarkerSize + kTableAt + 4 * i + 2, static_cast<std::uint16_t>(kDataOrigin + s.cell_at));
  }
  return img;
}

// The body alone, for code that needs the shipped cells without a marker of its own.
consteval std::array<std::uint8_t, kBodySize> shipped_body() {
  Image img = shipped_image();
  std::array<std::uint8_t, kBodySize> body{};
  for (std::size_t i = 0; i < kBodySize; ++i) body[i] = img[kMarkerSize + i];
  return body;
}

}  // namespace km5
