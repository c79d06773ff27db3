// One fuzz input read as a start-up scenario: a control byte, then sections separated by
// "\n%%\n": the value of DIREVA, the value of USER, the "//" arguments one a line, and files, each
// its name on the first line and its bytes after it. A name beginning with "!" makes the file's
// read fail, "?" makes it come one byte short, "^" makes its seek fail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memfs.h"

namespace kfuzz {

struct Scenario {
  int variant = 0;              // control bit 0: the branded block variant
  bool lines = false;           // bit 1: an observer that wants line numbers
  int fail_allocation = 0;      // bits 2-4: the n-th memory block taken fails
  std::optional<std::string> direva;  // bit 5 unsets it
  std::optional<std::string> user;    // bit 6 unsets it
  std::vector<std::string> args;      // after the program name
  std::vector<MemFile> files;
};

Scenario parse_scenario(const std::uint8_t* data, std::size_t size);
// A short description for failure messages.
std::string describe(const Scenario& s);

// Sets (or removes) an environment variable.
void set_variable(const char* name, const std::optional<std::string>& value);

// The scenario's files, in the one in-memory file system of the fuzz run (emptied first), and
// its variables set or removed.
MemFs& stage(const Scenario& s);

// The program's command line: its name, then the scenario's arguments.
std::vector<std::string> command_line(const Scenario& s);
// The process as a program starts: the scenario's block, its command line and the library's
// lookups installed, nothing resolved yet.
void start_fresh(const Scenario& s);

}  // namespace kfuzz
