// The marker scan.
#include "brander/scan.h"

#include <algorithm>
#include <cstring>

#include "brander/block.h"

namespace km5brand {

ScanResult scan(std::uint64_t image_end, Window window, const ReadAt& read,
                const CheckAt& check) {
  constexpr std::size_t overlap = kMarkerChars - 1;
  const auto& key = marker_key();
  std::uint64_t top = image_end;
  while (top >= kMarkerChars) {
    std::uint64_t bottom = top > kWindowSize ? top - kWindowSize : 0;
    std::size_t n = static_cast<std::size_t>(top - bottom);
    std::fill(window.begin(), window.end(), 0);
    if (!read(bottom, window.data(), n)) return {ScanResult::kReadFailed, 0};
    const std::uint8_t* end = window.data() + n;
    for (const std::uint8_t* at = window.data();;) {
      // memmem gives the same lowest occurrence as a plain search, many times faster.
      const void* hit = ::memmem(at, static_cast<std::size_t>(end - at), key.data(), key.size());
      if (!hit) break;
      at = static_cast<const std::uint8_t*>(hit);
      std::uint64_t offset = bottom + static_cast<std::uint64_t>(at - window.data());
      switch (check(offset)) {
        case Candidate::kGenuine: return {ScanResult::kFound, offset};
        case Candidate::kReadFailed: return {ScanResult::kReadFailed, 0};
        case Candidate::kPassOver: break;
      }
      ++at;
    }
    if (bottom == 0) break;
    top = bottom + overlap;  // a marker that starts below the edge and runs over it
  }
  return {ScanResult::kNotFound, 0};
}

}  // namespace km5brand
