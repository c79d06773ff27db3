// The brander's failures in plain words, one sentence fragment per way to fail, each naming the
// file as it was given (cut to a readable length). Why a file cannot be opened, read or written
// is put in words here from the facts the file layer reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brander/format.h"
#include "host/file/fileresult.h"

namespace km5brand::causes {

// Why a file is not taken as an executable, from its size and the format its first bytes announce.
std::string not_executable(std::string_view file, std::uint64_t size, Format announced);
std::string no_buffer();
std::string read_failed(std::string_view file);
std::string no_marker(std::string_view file);
std::string wrong_identifier(std::string_view identifier, std::string_view file);
std::string bad_arguments();
// What the file layer's failure r means, for the file as it was given; branding: the file was
// opened to be branded rather than read.
std::string file_failure(const host::FileResult& r, std::string_view name, bool branding);
// A note on a brand that succeeded by a copy whose owner or group had to change; "" when none.
std::string ownership_note(const host::FileResult& r, std::string_view name);
// Text echoed from input, cut to a readable length.
std::string shown(std::string_view text);

}  // namespace km5brand::causes
