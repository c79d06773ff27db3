// The marker scan: the whole load image is searched downward from its end in windows that
// overlap, so that a marker across a window edge is found whole. Each occurrence is handed to a
// check; one that is not a genuine block is passed over and the scan goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "brander/format.h"

namespace km5brand {

inline constexpr std::size_t kWindowSize = 16384;
using Window = std::span<std::uint8_t, kWindowSize>;

// Reads exactly n bytes at a file offset into buffer; false when the read fails or comes short.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* buffer, std::size_t n)>;

enum class Candidate { kGenuine, kPassOver, kReadFailed };
// Decides about a marker found at a file offset.
using CheckAt = std::function<Candidate(std::uint64_t offset)>;

struct ScanResult {
  enum Status { kFound, kNotFound, kReadFailed } status = kNotFound;
  std::uint64_t offset = 0;  // of the marker's first character, when found
};

// Searches [0, image_end) with window. The highest window that holds a genuine block decides,
// and within it the lowest occurrence.
ScanResult scan(std::uint64_t image_end, Window window, const ReadAt& read,
                const CheckAt& check);

}  // namespace km5brand
