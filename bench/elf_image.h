// Synthetic executables for the branding benchmarks: a little-endian 64-bit ELF file of a given
// size whose one loadable segment holds everything but the section names and headers, with the
// reference block in a section of its own, .kalimor, at a given offset, so that objcopy can
// update it too. The other bytes are pseudo-random, so that no file system can skip them.
#pragma once

#include <cstdint>
#include <filesystem>

#include "settings/refblock.h"

namespace bench {

// Writes the file; throws when it cannot.
void write_elf(const std::filesystem::path& file, std::uint64_t size, std::uint64_t block_at,
               const km5::Image& block);
// Where the load image of such a file ends (the section names begin there).
std::uint64_t elf_image_end(std::uint64_t size);

}  // namespace bench
