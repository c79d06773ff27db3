// What show and check print around a list of files: a line of JSON for a file that could not be
// read, and the summary after the last file.
#pragma once

#include <cstddef>
#include <string>

#include "brander/result.h"

namespace km5tool {

struct ListTally {
  std::size_t files = 0, ok = 0;
  int worst = 0;  // the highest exit status of the files
  void count(int status);
  // "summary: N files: K with status 0, worst status W", or the same as a JSON line.
  void print(bool json) const;
};

// {"file", "error", "code", "status"} on one line, for a file whose block could not be read.
std::string failure_json(const std::string& file, const km5brand::Result& r);

// A JSON document on one line: the line ends that only lay it out are dropped (a line end in a
// text is always escaped).
std::string one_line(std::string doc);

}  // namespace km5tool
