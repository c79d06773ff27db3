// The brander's failures in plain words, one sentence fragment per way to fail, each naming the
// file as it was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brander/format.h"

namespace km5brand::causes {

// Why a file cannot be opened for branding (or, without branding, for reading), found out from
// the file system right after the open failed.
std::string cannot_open(std::string_view file, bool branding);
// Why a file is not taken as an executable, from its size and the format its first bytes announce.
std::string not_executable(std::string_view file, std::uint64_t size, Format announced);
std::string no_buffer();
std::string read_failed(std::string_view file);
std::string no_marker(std::string_view file);
std::string write_failed(std::string_view file);
std::string wrong_identifier(std::string_view identifier, std::string_view file);
std::string bad_arguments();

}  // namespace km5brand::causes
