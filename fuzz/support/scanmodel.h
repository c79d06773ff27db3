// Where the brander must find the reference block in a file, worked out the plain way: every
// window of the downward scan tried position by position. The fuzz targets compare the brander's
// choice with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "brander/block.h"
#include "brander/scan.h"
#include "settings/slots.h"

namespace kfuzz {

// The offset of the block the scan takes in [0, image_end): the highest window that holds a
// genuine block whose 628 bytes end inside the image, and within it the lowest such block.
inline std::optional<std::uint64_t> expected_block(std::span<const std::uint8_t> file,
                                                   std::uint64_t image_end) {
  constexpr std::uint64_t window = km5brand::kWindowSize, chars = km5brand::kMarkerChars;
  if (image_end > file.size()) return std::nullopt;
  const auto& key = km5brand::marker_key();
  for (std::uint64_t top = image_end; top >= chars;) {
    std::uint64_t bottom = top > window ? top - window : 0;
    for (std::uint64_t at = bottom; at + chars <= top; ++at) {
      if (std::memcmp(file.data() + at, key.data(), chars) != 0) continue;
      if (image_end - at < km5::kBlockSize) continue;
      if (km5brand::check_block(km5brand::BlockView(file.data() + at, km5::kBlockSize))) return at;
    }
    if (bottom == 0) break;
    top = bottom + chars - 1;
  }
  return std::nullopt;
}

}  // namespace kfuzz
