// The list of files a command works through: its FILE arguments, or the names in a file or on
// standard input (--files-from, as xargs -a and git's --pathspec-from-file take them), one a line
// or, with -z/--null, each ended by a zero byte (find -print0).
#pragma once

#include <string>
#include <vector>

#include "tools/commands.h"

namespace km5tool {

struct FileListOptions {
  std::string from;  // "-" for standard input; "" when the names are arguments
  bool null = false;
};

// Takes a list option at args[i] (--files-from LIST, --files-from=LIST, -z, --null), moving i past
// its value. 1 when it took one, 0 when args[i] is none, -1 when its value is missing (why says so).
int take_list_option(const Args& args, std::size_t& i, FileListOptions& list, std::string& why);

// Reads the names of the list into files (empty names are passed over). false with why when the
// list cannot be read.
bool read_file_list(const FileListOptions& list, std::vector<std::string>& files, std::string& why);

// The usage words of these options, for the usage lines.
inline constexpr const char* kListUsage = "[--files-from LIST [-z]]";

}  // namespace km5tool
