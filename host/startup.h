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

// Host defaults for settings that are absent.
inline constexpr int kDefaultFiles = 20;
inline constexpr int kDefaultStderr = 2;
inline constexpr int kEmsLimit = 8192;
inline constexpr int kDefaultSwapK = 0;  // 0: the host sizes its swap file itself
inline constexpr int kDefaultXseg = 0;   // 0: the host chooses its segment count

// What the host took from its settings queries, after its own treatment of each answer.
struct HostRecord {
  int files = kDefaultFiles;  // F
  int x_kb = 0;               // X
  int ems_kb = kEmsLimit;     // E
  int swap_kb = kDefaultSwapK;
  int dynf = 2;
  int xseg = kDefaultXseg;
  int stderr_handle = kDefaultStderr;
  std::string swappath = "\\";
  bool info = false, noidle = false, squawk = false, xsafe = false, u = false, noalert = false,
       cgacurs = false;
  int badcache = 0, swaptrace = 0;
  std::vector<std::string> queries;  // keywords asked, in order
};

// Runs the host's own settings queries through the lookup entries in force.
HostRecord read_settings();
// The record of this run's start-up.
const HostRecord& record();
// The record as (KEYWORD, value) pairs in a fixed order, for printing.
std::vector<std::pair<std::string, std::string>> record_fields(const HostRecord& r);

using MainProc = void (*)();
// Full start: keep the arguments, run the initialisers, read the settings (printing the record
// on standard error when INFO is present), then run main_proc. Returns the exit status.
int start(int argc, char** argv, MainProc main_proc);

}  // namespace host
