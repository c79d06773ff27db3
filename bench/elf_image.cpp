// Synthetic ELF files, written in chunks of 1 MiB.
#include "bench/elf_image.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Section names at offsets 1 (.kalimor), 10 (.shstrtab), 20 (.text) and 26 (.data).
constexpr char kNames[] = "\0.kalimor\0.shstrtab\0.text\0.data";
// Counts the closing NUL of the literal, which ends the name .data: 32 bytes in all.
constexpr std::uint64_t kNamesSize = sizeof kNames;
constexpr int kSections = 5;
constexpr std::uint64_t kHeaders = kSections * sizeof(Elf64_Shdr);
constexpr std::uint64_t kBase = 0x400000;

struct Layout {
  std::uint64_t names_at, headers_at;
};

// Both offsets count back from the end of the file. For 65536 bytes the five 64-byte headers start
// at 65216 and the 32 bytes of names at 65184. The check comes first because the subtraction is
// unsigned and would wrap for a tiny size.
Layout layout_of(std::uint64_t size) {
  if (size < 4096 + kNamesSize + kHeaders) throw std::logic_error("ELF image too small");
  return {size - kHeaders - kNamesSize, size - kHeaders};
}

// Copies only those of the n bytes that fall inside this chunk, so write_chunks can offer every
// item to every chunk. An item of 10 bytes at 1048570 puts 6 at the end of the first 1 MiB chunk
// and 4 at the start of the second.
void put(std::vector<std::uint8_t>& chunk, std::uint64_t chunk_at, std::uint64_t at,
         const void* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t p = at + i;
    if (p >= chunk_at && p < chunk_at + chunk.size()) {
      chunk[p - chunk_at] = static_cast<const std::uint8_t*>(bytes)[i];
    }
  }
}

// The file header and the one loadable segment, which ends where the section names begin.
struct Headers {
  Elf64_Ehdr file{};
  Elf64_Phdr segment{};
  std::array<Elf64_Shdr, kSections> sections{};
};

Elf64_Ehdr file_header(const Layout& l) {
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_EXEC;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_entry = kBase + 4096;
  eh.e_phoff = sizeof eh;
  eh.e_shoff = l.headers_at;
  eh.e_ehsize = sizeof eh;
  eh.e_phentsize = sizeof(Elf64_Phdr);
  eh.e_phnum = 1;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = kSections;
  // The index of .shstrtab in section_headers; the two must change together.
  eh.e_shstrndx = 2;
  return eh;
}

Elf64_Phdr load_segment(const Layout& l) {
  Elf64_Phdr ph{};
  ph.p_type = PT_LOAD;
  ph.p_flags = PF_R | PF_W;
  ph.p_vaddr = ph.p_paddr = kBase;
  // p_offset stays 0, so file offset x is loaded at kBase + x, the same rule that gives sh_addr in
  // section_headers.
  ph.p_filesz = ph.p_memsz = l.names_at;
  ph.p_align = 4096;
  return ph;
}

// The bytes around the block belong to sections too, so that objcopy copies them all.
std::array<Elf64_Shdr, kSections> section_headers(const Layout& l, std::uint64_t block_at,
                                                   std::uint64_t block_size) {
  // Entry 0 stays all zero, as ELF requires. .text, .kalimor and .data lie end to end from 4096 to
  // the section names; a block at exactly 4096 leaves .text empty.
  std::array<Elf64_Shdr, kSections> sh{};
  auto section = [&](int i, Elf64_Word name, Elf64_Word type, Elf64_Xword flags, std::uint64_t from,
                     std::uint64_t to) {
    sh[i].sh_name = name;
    sh[i].sh_type = type;
    sh[i].sh_flags = flags;
    sh[i].sh_addr = flags & SHF_ALLOC ? kBase + from : 0;
    sh[i].sh_offset = from;
    sh[i].sh_size = to - from;
    sh[i].sh_addralign = 1;
  };
  section(1, 1, SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, block_at, block_at + block_size);
  section(2, 10, SHT_STRTAB, 0, l.names_at, l.names_at + kNamesSize);
  section(3, 20, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 4096, block_at);
  section(4, 26, SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, block_at + block_size, l.names_at);
  return sh;
}

// Pseudo-random bytes with the headers, the block and the section names laid over them.
void write_chunks(int fd, const std::filesystem::path& file, std::uint64_t size,
                  std::uint64_t block_at, const km5::Image& block, const Layout& l,
                  const Headers& h) {
  std::vector<std::uint8_t> chunk(1 << 20);
  // Seeded from the arguments alone, so the same size and block offset give the same bytes again.
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ size ^ block_at;
  for (std::uint64_t at = 0; at < size; at += chunk.size()) {
    // The last chunk shrinks to what is left: 1.5 MiB goes out as 1048576 and then 524288 bytes.
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at)));
    // When the size is no multiple of 8, up to 7 bytes at the end are not filled here; the section
    // headers cover them.
    for (std::size_t i = 0; i + 8 <= chunk.size(); i += 8) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      std::memcpy(chunk.data() + i, &state, 8);
    }
    put(chunk, at, 0, &h.file, sizeof h.file);
    put(chunk, at, sizeof h.file, &h.segment, sizeof h.segment);
    put(chunk, at, block_at, block.data(), block.size());
    put(chunk, at, l.names_at, kNames, kNamesSize);
    put(chunk, at, l.headers_at, h.sections.data(), sizeof h.sections);
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      throw std::runtime_error("cannot write " + file.string());
    }
  }
}

}  // namespace

std::uint64_t elf_image_end(std::uint64_t size) { return layout_of(size).names_at; }

void write_elf(const std::filesystem::path& file, std::uint64_t size, std::uint64_t block_at,
               const km5::Image& block) {
  Layout l = layout_of(size);
  // The first 4096 bytes are kept for the file and program headers. Checking before the open means
  // that a bad offset neither creates nor truncates a file.
  if (block_at < 4096 || block_at + block.size() > l.names_at) throw std::logic_error("block outside");
  const Headers h{file_header(l), load_segment(l), section_headers(l, block_at, block.size())};

  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  try {
    write_chunks(fd, file, size, block_at, block, l, h);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace bench
