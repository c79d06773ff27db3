// Start-up scenarios for the benchmarks: a directory of real files, the environment and the
// command line that one resolution reads, built once and removed at the end.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Scenario {
  std::string name;
  std::filesystem::path dir;  // the current directory while it runs
  std::vector<std::pair<std::string, std::string>> env;  // variables to set
  std::vector<std::string> args;                         // program name first
  std::vector<std::string> files;                        // the files a resolution reads
  // What the resolution must give (keyword, KM5VALUE), so that a broken scenario is noticed.
  std::vector<std::pair<std::string, std::string>> expect;
};

// Text with CR LF line ends, filled with a comment line (placed before the last line when
// last_line_is_entry) to exactly size bytes.
std::string dos_text(const std::vector<std::string>& lines, std::size_t size,
                     bool last_line_is_entry);

// A 2 KiB configuration file, a user log of 1,000 users with the user last, a 200-byte EVAR
// value and five "//" arguments.
Scenario realistic(const std::filesystem::path& dir);
// Every source at its largest: the user log (65,504 bytes) chooses A.CFG, the EVAR value
// (4 KiB) names B.CFG, the last of 64 "//" arguments names C.CFG; each file holds 65,504 bytes
// whose entries the slot names are searched for lie at the end.
Scenario largest(const std::filesystem::path& dir);

// Runs a command (found on PATH) and waits for it; its exit status, or -1 when it could not be
// started or did not exit.
int run_command(const std::vector<std::string>& argv);

// Makes the scenario current: its directory and its variables.
void enter(const Scenario& s);
// Reads each file once (open, read whole, close) and passes over its bytes once.
std::size_t read_floor(const std::vector<std::string>& files);

}  // namespace bench
