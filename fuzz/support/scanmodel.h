// Where the brander must find the reference block in a file, worked out the plain way: the ELF
// section table read entry by entry with the system's own structures, and every window of the
// downward scan tried position by position. The fuzz targets compare the brander's choice with
// it.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/result.h"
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

// How many genuine blocks lie whole in [0, image_end).
inline int genuine_blocks(std::span<const std::uint8_t> file, std::uint64_t image_end) {
  int n = 0;
  for (std::uint64_t at = 0; at + km5::kBlockSize <= image_end && at + km5::kBlockSize <= file.size(); ++at) {
    if (file[at] == 'K' && km5brand::check_block(km5brand::BlockView(file.data() + at, km5::kBlockSize))) ++n;
  }
  return n;
}

struct Expected {
  km5brand::Code code = km5brand::Code::kOk;
  std::uint64_t offset = 0;
};

namespace detail {

inline bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// Whether [offset, offset + length) lies whole in the file bytes of one loadable segment; the
// program header table is known to fit the file.
template <class Ehdr, class Phdr>
bool loaded(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint64_t length) {
  Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  for (std::uint64_t i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, file.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && offset >= ph.p_offset &&
        inside(offset - ph.p_offset, length, ph.p_filesz)) {
      return true;
    }
  }
  return false;
}

// What the section table decides; nothing when the file has none.
template <class Ehdr, class Phdr, class Shdr>
std::optional<Expected> from_sections(std::span<const std::uint8_t> file) {
  using km5brand::Code;
  Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (eh.e_shoff == 0) return std::nullopt;
  const Expected damaged{Code::kNotExecutable}, none{Code::kNoMarker};
  if (eh.e_shentsize != sizeof(Shdr) || !inside(eh.e_shoff, sizeof(Shdr), file.size())) return damaged;
  if (eh.e_shstrndx >= SHN_LORESERVE && eh.e_shstrndx != SHN_XINDEX) return damaged;
  auto entry = [&](std::uint64_t i) {
    Shdr s;
    std::memcpy(&s, file.data() + eh.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  std::uint64_t count = eh.e_shnum != 0 ? eh.e_shnum : entry(0).sh_size;
  std::uint64_t names_index = eh.e_shstrndx == SHN_XINDEX ? entry(0).sh_link : eh.e_shstrndx;
  if (count == 0) return std::nullopt;
  if (count > (std::uint64_t{1} << 20) || names_index >= count) return damaged;
  if (!inside(eh.e_shoff, count * sizeof(Shdr), file.size())) return damaged;
  // No names section; when entry 0 was to hold its index, a 0 there is damage.
  if (names_index == 0) return eh.e_shstrndx == SHN_XINDEX ? damaged : none;
  const Shdr names = entry(names_index);
  if (!inside(names.sh_offset, names.sh_size, file.size())) return damaged;
  std::optional<Shdr> found;
  for (std::uint64_t i = 1; i < count; ++i) {
    Shdr s = entry(i);
    if (s.sh_name > names.sh_size || names.sh_size - s.sh_name < 9) continue;
    if (std::memcmp(file.data() + names.sh_offset + s.sh_name, ".kalimor", 9) != 0) continue;
    if (found) return none;
    found = s;
  }
  if (!found || found->sh_type == SHT_NOBITS || found->sh_size != km5::kBlockSize) return none;
  if (!inside(found->sh_offset, found->sh_size, file.size())) return damaged;
  if (!loaded<Ehdr, Phdr>(file, found->sh_offset, found->sh_size)) return none;
  if (!km5brand::check_block(km5brand::BlockView(file.data() + found->sh_offset, km5::kBlockSize))) {
    return none;
  }
  return Expected{Code::kOk, found->sh_offset};
}

}  // namespace detail

// The code and block offset that locating the block must give, once the load image's end is
// known (and the work buffer had): an ELF file's section table decides where it has one, else
// the scan.
inline Expected expected_location(std::span<const std::uint8_t> file, std::uint64_t image_end) {
  using km5brand::Format;
  Format f = km5brand::classify(file.first(std::min(file.size(), km5brand::kHeaderBytes)));
  std::optional<Expected> s;
  if (f == Format::kElf64) s = detail::from_sections<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(file);
  if (f == Format::kElf32) s = detail::from_sections<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(file);
  if (s) return *s;
  auto at = expected_block(file, image_end);
  return at ? Expected{km5brand::Code::kOk, *at} : Expected{km5brand::Code::kNoMarker};
}

}  // namespace kfuzz
