// The reference block's storage, in an object of its own that every program links into its
// executable, also when the rest of the library is a shared library: so the block, and its
// marker, stand byte for byte in the program's own file, in a writable section of their own.
#include "settings/refblock.h"
#include "settings/shipped.h"

namespace km5 {
namespace {

constexpr BlockStorage make_storage() {
  BlockStorage s{};
  Image img = shipped_image();
  for (std::size_t i = 0; i < kBlockSize; ++i) s.bytes[i] = img[i];
  return s;
}

}  // namespace
}  // namespace km5

[[gnu::section(KALIMOR_BLOCK_SECTION), gnu::used]] constinit km5::BlockStorage kalimor_reference_block =
    km5::make_storage();
