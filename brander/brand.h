// KM_BRAND: writes keyword/value pairs into the reference block of an executable file, all or
// nothing, and the read-only half of it that finds and reads a stored block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brander/block.h"
#include "brander/format.h"
#include "host/extend.h"
#include "host/replace.h"
#include "settings/refblock.h"

namespace km5brand {

enum Code : int {
  kOk = 0,
  kBadArguments = -1,
  kCannotOpen = -2,
  kNotExecutable = -3,
  kNoBuffer = -4,
  kReadFailed = -5,
  kNoMarker = -6,
  kWriteFailed = -7,
  kWrongIdentifier = -8,
  kUserKeywordsFull = -9,
  kInvalidPair = -10,
};

// A reference block as it stands in a file.
struct StoredBlock {
  Format format = Format::kNone;
  std::uint64_t image_end = 0;
  std::uint64_t offset = 0;  // of the marker's first character
  km5::Image bytes{};        // marker, zero byte and body
  Layout layout;
  std::uint8_t* body() { return bytes.data() + km5::kMarkerSize; }
  const std::uint8_t* body() const { return bytes.data() + km5::kMarkerSize; }
};

// Reads the header, takes the work buffer and scans the load image of an open file for a genuine
// block. kOk, kNotExecutable, kNoBuffer, kReadFailed or kNoMarker.
int locate(const host::ReplaceableFile& file, StoredBlock& out);
// Opens a DOS-style name for reading only and locates its block; kCannotOpen when it cannot
// be opened.
int read_stored(std::string_view name, StoredBlock& out);
// Why the last open or write of a file by the two above failed, in plain words ("" when it did
// not, or failed at another step).
const std::string& last_cause();

// KM_BRAND(file name, pairs, brand identifier [, keep date and time]): the result code.
int brand(const host::Frame& frame);
// The callable function registered with the host.
void km_brand(host::Frame& frame);

}  // namespace km5brand
