// Executable formats the brander knows, and where each one's load image ends. Pure functions on
// bytes already read, so that any input can be fed to them; every field taken from a header is
// checked against the file's real size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace km5brand {

using Bytes = std::span<const std::uint8_t>;

// The little-endian number of width bytes at b[at].
inline std::uint64_t le(Bytes b, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | b[at + i];
  return v;
}

// Whether [offset, offset + length) lies inside [0, size), without overflow.
inline bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

enum class Format { kNone, kMz, kElf32, kElf64 };

// Bytes of the file's beginning that classify() and the header functions look at.
inline constexpr std::size_t kHeaderBytes = 64;

// Which format the first bytes of a file (up to kHeaderBytes, fewer for a short file) announce:
// "MZ", or the ELF ident of a little-endian 32- or 64-bit file.
Format classify(Bytes head);

// MZ: the end of the load image from the page count (offset 4) and the bytes in the last page
// (offset 2), held to the file's size; 0 without pages. Nothing when the header is cut short.
std::optional<std::uint64_t> mz_image_end(Bytes head, std::uint64_t file_size);

// ELF: where the program header table lies.
struct ElfTable {
  bool is64 = false;
  std::uint64_t offset = 0;
  std::size_t entry_size = 0;
  std::size_t count = 0;
  std::size_t bytes() const { return entry_size * count; }
};
// Nothing when the header or the table it names does not fit a file of file_size bytes.
std::optional<ElfTable> elf_table(Bytes head, std::uint64_t file_size);
// The end of the file bytes of the last loadable segment; nothing when a loadable segment lies
// outside the file or there is none.
std::optional<std::uint64_t> elf_image_end(Bytes table_bytes, const ElfTable& table,
                                           std::uint64_t file_size);

// Whether [offset, offset + length) lies whole in the file bytes of one loadable segment, which
// the program has in memory when it runs; a gap between segments is never loaded.
bool elf_loaded(Bytes table_bytes, const ElfTable& table, std::uint64_t offset,
                std::uint64_t length);

// All of the above on a whole file in memory.
std::optional<std::uint64_t> image_end(Bytes file);

const char* format_name(Format f);

}  // namespace km5brand
