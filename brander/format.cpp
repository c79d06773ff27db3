// MZ and ELF headers.
#include "brander/format.h"

namespace km5brand {
namespace {

// Sizes fixed by the ELF format. elf_table accepts a program header entry of exactly the size for
// its class, because elf_image_end reads fields at fixed places within it.
constexpr std::size_t kElf32Header = 52, kElf64Header = 64;
constexpr std::size_t kElf32Phdr = 32, kElf64Phdr = 56;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::size_t kPnXnum = 0xFFFF;  // the count lives elsewhere; no executable needs it

}  // namespace

// Each length test comes before the bytes it guards. Byte 5 must be 1, little-endian, since the
// header fields are read with le; a big-endian ELF file is therefore kNone.
Format classify(Bytes head) {
  if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') return Format::kMz;
  if (head.size() >= 6 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' &&
      head[5] == 1) {
    if (head[4] == 1) return Format::kElf32;
    if (head[4] == 2) return Format::kElf64;
  }
  return Format::kNone;
}

// Gives no value when the head is too short to hold both fields, which differs from the 0 of an
// empty image.
std::optional<std::uint64_t> mz_image_end(Bytes head, std::uint64_t file_size) {
  if (head.size() < 6) return std::nullopt;
  std::uint64_t last_page = le(head, 2, 2);
  std::uint64_t pages = le(head, 4, 2);
  // No pages: an empty image, in which no block can be found.
  if (pages == 0) return 0;
  // The last page counts in full when its size field is 0. With 3 pages and 100 in that field the
  // end is 512 * 2 + 100 = 1124; with 0 it is 1536.
  std::uint64_t end = last_page == 0 ? 512 * pages : 512 * (pages - 1) + last_page;
  // Reads past the end of the file come short on DOS without an error: only the bytes that are
  // there are searched.
  return end < file_size ? end : file_size;
}

std::optional<ElfTable> elf_table(Bytes head, std::uint64_t file_size) {
  Format f = classify(head);
  if (f != Format::kElf32 && f != Format::kElf64) return std::nullopt;
  ElfTable t;
  t.is64 = f == Format::kElf64;
  std::size_t header = t.is64 ? kElf64Header : kElf32Header;
  // The head must hold the entire header before any field is read.
  if (head.size() < header || file_size < header) return std::nullopt;
  t.offset = t.is64 ? le(head, 32, 8) : le(head, 28, 4);
  t.entry_size = static_cast<std::size_t>(le(head, t.is64 ? 54 : 42, 2));
  t.count = static_cast<std::size_t>(le(head, t.is64 ? 56 : 44, 2));
  if (t.entry_size != (t.is64 ? kElf64Phdr : kElf32Phdr)) return std::nullopt;
  if (t.count == 0 || t.count == kPnXnum) return std::nullopt;
  // The table may not overlap the file header and must lie within the file, which lets image_end
  // take its bytes without a further check.
  if (t.offset < header || !fits(t.offset, t.bytes(), file_size)) return std::nullopt;
  return t;
}

// Finds the highest file offset reached by a loadable segment, in whatever order they stand. There
// is no value when none is loadable. A segment reaching past the file fails the lookup, where an
// MZ image is merely clipped.
std::optional<std::uint64_t> elf_image_end(Bytes table_bytes, const ElfTable& t,
                                           std::uint64_t file_size) {
  if (table_bytes.size() < t.bytes()) return std::nullopt;
  std::optional<std::uint64_t> end;
  for (std::size_t i = 0; i < t.count; ++i) {
    Bytes e = table_bytes.subspan(i * t.entry_size, t.entry_size);
    if (le(e, 0, 4) != kPtLoad) continue;
    std::uint64_t offset = t.is64 ? le(e, 8, 8) : le(e, 4, 4);
    std::uint64_t filesz = t.is64 ? le(e, 32, 8) : le(e, 16, 4);
    if (!fits(offset, filesz, file_size)) return std::nullopt;
    // The sum is formed only after the range passed fits. Segments at 0 with 4096 bytes and at
    // 8192 with 1280 give 4096, then 9472.
    if (!end || offset + filesz > *end) end = offset + filesz;
  }
  return end;
}

bool elf_loaded(Bytes table_bytes, const ElfTable& t, std::uint64_t offset, std::uint64_t length) {
  if (table_bytes.size() < t.bytes()) return false;
  for (std::size_t i = 0; i < t.count; ++i) {
    Bytes e = table_bytes.subspan(i * t.entry_size, t.entry_size);
    if (le(e, 0, 4) != kPtLoad) continue;
    std::uint64_t start = t.is64 ? le(e, 8, 8) : le(e, 4, 4);
    std::uint64_t filesz = t.is64 ? le(e, 32, 8) : le(e, 16, 4);
    if (offset >= start && fits(offset - start, length, filesz)) return true;
  }
  return false;
}

// Takes the whole file in memory. The head is limited to the file's size, as a span may not be
// asked for more than it holds.
std::optional<std::uint64_t> image_end(Bytes file) {
  Bytes head = file.first(file.size() < kHeaderBytes ? file.size() : kHeaderBytes);
  switch (classify(head)) {
    case Format::kMz:
      return mz_image_end(head, file.size());
    case Format::kElf32:
    case Format::kElf64: {
      auto t = elf_table(head, file.size());
      if (!t) return std::nullopt;
      return elf_image_end(file.subspan(static_cast<std::size_t>(t->offset), t->bytes()), *t,
                           file.size());
    }
    default:
      return std::nullopt;
  }
}

const char* format_name(Format f) {
  switch (f) {
    case Format::kMz: return "DOS MZ";
    case Format::kElf32: return "ELF32";
    case Format::kElf64: return "ELF64";
    default: return "unknown";
  }
}

}  // namespace km5brand
