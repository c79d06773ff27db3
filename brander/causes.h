// The brander's own failures in plain words, one sentence fragment per way to fail, each naming
// the file as it was given. Why a file cannot be opened, read or written, the file layer says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brander/format.h"
#include "brander/section.h"

namespace km5brand::causes {

// Why a file is not taken as an executable, from its size and the format its first bytes announce.
std::string not_executable(std::string_view file, std::uint64_t size, Format announced);
std::string no_buffer();
std::string read_failed(std::string_view file);
std::string no_marker(std::string_view file);
// An ELF section table that cannot be used, or that puts the block's section outside the file.
std::string damaged_sections(std::string_view file, Format format, const SectionLookup& lookup);
// A usable section table that gives no genuine block.
std::string no_block_section(std::string_view file, const SectionLookup& lookup);
std::string wrong_identifier(std::string_view identifier, std::string_view file);
std::string bad_arguments();

}  // namespace km5brand::causes
