// Finding the reference block in an executable, the one way for every caller (KM_BRAND, km5
// show, query, check and brand): the format from the first bytes, the end of the load image,
// then in an ELF file with a section table its .kalimor section and nothing else, and in a DOS
// file or an ELF file without a section table the marker scan down the load image.
#pragma once

#include <cstdint>
#include <string_view>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/result.h"
#include "brander/scan.h"
#include "host/file/replace.h"

namespace km5brand {

// A file to look in: its size, and reads of exactly n bytes at an offset.
struct Readable {
  std::uint64_t size = 0;
  ReadAt read;
};

// Reads the header, takes the work buffer and finds the genuine block, which it reads into out.
// kOk, kNotExecutable, kNoBuffer, kReadFailed or kNoMarker; name is the file as given, for the
// causes.
Result locate(const Readable& file, std::string_view name, StoredBlock& out);
// The same on an open file, and on a whole file in memory.
Result locate(const host::ReplaceableFile& file, std::string_view name, StoredBlock& out);
Result locate_bytes(Bytes file, std::string_view name, StoredBlock& out);

}  // namespace km5brand
