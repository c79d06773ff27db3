// The reference block's storage, in an object of its own that every program links into its
// executable, also when the rest of the library is a shared library: so the block, and its
// marker, stand byte for byte in the program's own file, in a writable section of their own.
#include "settings/refblock.h"

namespace km5 {
namespace {

constexpr void put_word(Image& img, std::size_t at, std::uint16_t v) {
  img[at] = static_cast<std::uint8_t>(v & 0xFF);
  img[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Built at compile time only: the marker text appears nowhere else in the program.
constexpr Image shipped_image() {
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

constexpr BlockStorage make_storage() {
  BlockStorage s{};
  Image img = shipped_image();
  for (std::size_t i = 0; i < kBlockSize; ++i) s.bytes[i] = img[i];
  return s;
}

}  // namespace
}  // namespace km5

[[gnu::section(".kalimor"), gnu::used]] constinit km5::BlockStorage kalimor_reference_block =
    km5::make_storage();
