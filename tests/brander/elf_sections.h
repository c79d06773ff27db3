// Synthetic ELF files with a section table, for finding the block through its section: the file
// header, one loadable segment from offset 0 (or two, split around a gap that is not loaded),
// then after the load image the names of the sections and, at the file's end, the table (a
// reserved entry 0, the sections asked for, the names section last). Blocks are planted wherever
// asked, sections point wherever asked.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace brander_test {

struct Section {
  std::string name = ".kalimor";
  std::uint64_t offset = 0;
  std::uint64_t size = km5::kBlockSize;
  std::uint32_t type = SHT_PROGBITS;
};

struct ElfLayout {
  bool is64 = true;
  std::size_t load = 40000;          // bytes of the loadable segment
  std::size_t after = 1000;          // bytes between the load image and the names
  // When gap_size or gap_at is set, two segments: [0, gap_at) and [gap_at + gap_size, load).
  std::size_t gap_at = 0, gap_size = 0;
  std::vector<std::size_t> blocks;   // genuine blocks planted at these offsets
  std::vector<Section> sections;     // entries 1, 2, ...
};

struct ElfFile {
  Bytes bytes;
  std::size_t table_at = 0, entry_size = 0, count = 0;
  // Writes a field of entry i (offset within the entry) or of the file header (entry -1).
  void put(int entry, std::size_t at, std::uint64_t v, int width) {
    std::size_t base = entry < 0 ? 0 : table_at + static_cast<std::size_t>(entry) * entry_size;
    for (int k = 0; k < width; ++k) bytes[base + at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
};

namespace detail {

template <class Ehdr, class Phdr, class Shdr>
ElfFile build_elf(const ElfLayout& l, unsigned char elf_class) {
  std::string names(1, '\0');
  std::vector<std::size_t> name_at;
  for (const Section& s : l.sections) {
    name_at.push_back(names.size());
    names += s.name + '\0';
  }
  const std::size_t names_name = names.size();
  names += std::string(".shstrtab") + '\0';
  const std::size_t names_at = l.load + l.after;
  ElfFile f;
  f.table_at = (names_at + names.size() + 7) / 8 * 8;
  f.entry_size = sizeof(Shdr);
  f.count = l.sections.size() + 2;
  f.bytes.assign(f.table_at + f.count * sizeof(Shdr), 0);

  Ehdr eh = elf_header<Ehdr, Phdr>(elf_class);
  eh.e_shoff = f.table_at;
  eh.e_shentsize = sizeof(Shdr);
  eh.e_shnum = static_cast<decltype(eh.e_shnum)>(f.count);
  eh.e_shstrndx = static_cast<decltype(eh.e_shstrndx)>(f.count - 1);
  const bool split = l.gap_at != 0 || l.gap_size != 0;
  eh.e_phnum = split ? 2 : 1;
  Phdr ph{};
  ph.p_type = PT_LOAD;
  ph.p_filesz = ph.p_memsz = split ? l.gap_at : l.load;
  std::memcpy(f.bytes.data(), &eh, sizeof eh);
  std::memcpy(f.bytes.data() + sizeof eh, &ph, sizeof ph);
  if (split) {
    ph.p_offset = ph.p_vaddr = l.gap_at + l.gap_size;
    ph.p_vaddr += 0x10000;  // elsewhere in memory: the two segments are not one run of bytes
    ph.p_filesz = ph.p_memsz = l.load - ph.p_offset;
    std::memcpy(f.bytes.data() + sizeof eh + sizeof ph, &ph, sizeof ph);
  }

  km5::Image block = shipped_block();
  for (std::size_t at : l.blocks) std::memcpy(f.bytes.data() + at, block.data(), block.size());
  std::memcpy(f.bytes.data() + names_at, names.data(), names.size());
  auto entry = [&](std::size_t i, std::size_t name, std::uint32_t type, std::uint64_t offset,
                   std::uint64_t size) {
    Shdr sh{};
    sh.sh_name = static_cast<decltype(sh.sh_name)>(name);
    sh.sh_type = type;
    sh.sh_offset = static_cast<decltype(sh.sh_offset)>(offset);
    sh.sh_size = static_cast<decltype(sh.sh_size)>(size);
    std::memcpy(f.bytes.data() + f.table_at + i * sizeof sh, &sh, sizeof sh);
  };
  for (std::size_t i = 0; i < l.sections.size(); ++i) {
    const Section& s = l.sections[i];
    entry(i + 1, name_at[i], s.type, s.offset, s.size);
  }
  entry(f.count - 1, names_name, SHT_STRTAB, names_at, names.size());
  return f;
}

}  // namespace detail

inline ElfFile elf_file(const ElfLayout& l) {
  return l.is64 ? detail::build_elf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(l, ELFCLASS64)
                : detail::build_elf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(l, ELFCLASS32);
}

// Field offsets of the 64-bit header and entries, for tampering with them.
inline constexpr std::size_t kShoff = 40, kShentsize = 58, kShnum = 60, kShstrndx = 62;
inline constexpr std::size_t kShName = 0, kShType = 4, kShOffset = 24, kShSize = 32, kShLink = 40;

}  // namespace brander_test
