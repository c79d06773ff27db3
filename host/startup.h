// The host's start-up: its list of initialisers, its own settings queries kept in one record,
// and the call of the program's MAIN.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

using Initializer = void (*)();

// Adds fn to the list that start-up runs before anything else. Returns true so that it can
// initialise a static.
bool add_initializer(Initializer fn);
void run_initializers();

// What the host took from its settings queries, after its own treatment of each answer. A fresh
// record holds the host's defaults for settings that are absent (the table in startup.cpp).
struct HostRecord {
  HostRecord();
  int files;          // F
  int x_kb;           // X
  int ems_kb;         // E
  int swap_kb;        // SWAPK; 0: the host sizes its swap file itself
  int dynf;           // DYNF
  int xseg;           // XSEG; 0: the host chooses its segment count
  int stderr_handle;  // STDERR
  std::string swappath;
  bool info, noidle, squawk, xsafe, u, noalert, cgacurs;
  int badcache, swaptrace;
  std::vector<std::string> queries;  // keywords asked, in order
};

// Runs the host's own settings queries through the lookup entries in force.
HostRecord read_settings();
// The record of this run's start-up.
const HostRecord& record();
// The record as (KEYWORD, value) pairs in a fixed order, for printing.
std::vector<std::pair<std::string, std::string>> record_fields(const HostRecord& r);

// The program's MAIN; what it returns is the program's exit status.
using MainProc = int (*)();
// Full start: keep the arguments, run the initialisers, read the settings (printing the record
// on standard error when INFO is present), then run main_proc. Returns MAIN's status (0 when
// there is no MAIN).
int start(int argc, char** argv, MainProc main_proc);

}  // namespace host
