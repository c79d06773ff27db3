// The brander's failures in plain words, one sentence fragment per way to fail, each naming the
// file as it was given (cut to a readable length). Why a file cannot be opened, read or written
// is put in words here from the facts the file layer reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brander/format.h"
#include "brander/section.h"
#include "host/file/fileresult.h"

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
// A set-id program that could not lower its file rights to its caller's.
std::string callers_rights(std::string_view file);
// What the file layer's failure r means, for the file as it was given; branding: the file was
// opened to be branded rather than read.
std::string file_failure(const host::FileResult& r, std::string_view name, bool branding);
// Why writing the branded copy under another name (r.path) failed; name is the file as given.
std::string output_failure(const host::FileResult& r, std::string_view name);
// A note on a brand that succeeded by a copy whose owner or group had to change; "" when none.
std::string ownership_note(const host::FileResult& r, std::string_view name);
// A warning for a reader of name that found a journal beside it and left it alone.
std::string journal_left_alone(const host::FileResult& r, std::string_view name);
// Text echoed from input, cut to a readable length.
std::string shown(std::string_view text);

}  // namespace km5brand::causes
