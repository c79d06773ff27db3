// What show and check do around a list of files: the reading of each block, a line of JSON for a
// file that could not be read, and the summary after the last file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "brander/block.h"

namespace km5tool {

// Reads each file's stored block and gives it to each, which prints the file's part and gives
// its status; a file that cannot be read is told on standard error (and with json by a line
// {"file", "error", "code", "status"}). Then the summary; the highest status.
int for_each_block(const std::vector<std::string>& files, bool json,
                   const std::function<int(const std::string&, km5brand::StoredBlock&)>& each);

// A JSON document on one line: the line ends that only lay it out are dropped (a line end in a
// text is always escaped).
std::string one_line(std::string doc);

}  // namespace km5tool
