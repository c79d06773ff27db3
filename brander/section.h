// The reference block's own ELF section, .kalimor, found by name through the section table. Only
// the file header, the table's entries and their names are read, so the cost depends neither on
// the file's size nor on where the block lies. Reports what the table says; the caller decides
// what each answer means for the brand and words it.
#pragma once

#include <cstdint>
#include <functional>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/scan.h"
#include "settings/refblock.h"

namespace km5brand {

inline constexpr char kBlockSection[] = KALIMOR_BLOCK_SECTION;

// More entries than this are taken for a damaged table: no linker writes so many into an
// executable, and each costs a read of its name.
inline constexpr std::uint64_t kMaxSections = std::uint64_t{1} << 20;

struct SectionLookup {
  enum Status {
    kNoTable,  // no section table (e_shoff 0, or no entries)
    kFound,    // offset: its 628 bytes, inside the load image, are a genuine block
    kReadFailed,
    // The table itself cannot be used.
    kBadTable,      // entries of another size, too many, or a names index out of range
    kTableOutside,  // the table or its names section does not lie whole in the file
    // The table can be used, but gives no block.
    kMissing,      // no section of that name (or no names section at all)
    kDuplicate,    // more than one
    kNoFileBytes,  // it takes no room in the file (SHT_NOBITS)
    kWrongSize,    // size: not 628 bytes
    kOutsideFile,  // offset, size: its bytes do not lie whole in the file
    kNotLoaded,    // offset, size: they lie in the file but in no loadable segment's bytes
    kNotABlock,    // offset: its 628 bytes are not a genuine block
  } status = kNoTable;
  std::uint64_t offset = 0, size = 0;  // of the section's bytes, once it was found
};

// Whether the bytes [offset, offset + length) of the file are loaded when the program runs.
using Loaded = std::function<bool(std::uint64_t offset, std::uint64_t length)>;

// Looks the section up in an ELF file of file_size bytes whose header is head (kHeaderBytes, or
// the whole file when shorter) and whose loaded bytes loaded tells, and reads its bytes into
// block; layout is filled when they are a genuine block.
SectionLookup find_block_section(Bytes head, std::uint64_t file_size, const Loaded& loaded,
                                 const ReadAt& read, km5::Image& block, Layout& layout);

}  // namespace km5brand
