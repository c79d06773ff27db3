// Start-up scenarios: realistic sources and every source at its largest, as real files.
#include "bench/scenario.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "settings/slots.h"

extern char** environ;

namespace bench {
namespace {

constexpr std::size_t kLargestFile = 65504;

void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The width is a minimum: number(7, 4) gives 0007, while number(123, 2) keeps all three digits.
std::string number(int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// Names that begin like the slot names, so that every search compares a few characters of
// most entries before it moves on: the hard case for a search.
std::string lookalike(int n) {
  const km5::SlotDef& s = km5::kSlots[static_cast<std::size_t>(n) % km5::kSlotCount];
  std::string name = s.user_keyword ? "DIREVA" : std::string(s.name);
  // The digits keep the name from being the slot name itself, and they tell apart the entries that
  // share a slot once n has gone round the table.
  return name + number(n, 4);
}

std::size_t text_size(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  // The 2 is for the CR LF that dos_text puts after each line.
  for (const auto& l : lines) n += l.size() + 2;
  return n;
}

// Configuration lines: look-alike entries with a comment line now and then, until the file
// would leave no room for the tail, then the tail (the entries that count).
std::vector<std::string> config_lines(const std::string& title,
                                      const std::vector<std::string>& tail, std::size_t size) {
  std::vector<std::string> lines{"# " + title, "# generated for the start-up benchmark"};
  // The 80 bytes held back leave dos_text room for its filler line, which needs at least 3.
  std::size_t used = text_size(lines) + text_size(tail) + 80;
  for (int n = 1;; ++n) {
    std::string line = n % 4 == 0 ? "# group " + number(n / 4, 4) + ": settings kept for old releases"
                                  : lookalike(n) + "=VALUE" + number(n, 4);
    if (used + line.size() + 2 > size) break;
    used += line.size() + 2;
    lines.push_back(line);
  }
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

// A settings text of entries joined by ";": look-alikes, then one filler entry to exactly
// size bytes, then the tail.
std::string settings_text(const std::string& tail, std::size_t size, const std::string& lead) {
  // The tail comes last and without a closing ";". The loop stops with at least 8 bytes to spare
  // and the filler needs 6 for "NOTE:" and ";", so room - 6 cannot wrap there. With 8 bytes left
  // the filler is "NOTE:XX;". The caller must pass a size that holds the lead, the tail and those
  // 8 bytes.
  std::string text = lead;
  for (int n = 1;; ++n) {
    std::string entry = lookalike(n) + ":" + number(n, 3) + ";";
    if (text.size() + entry.size() + tail.size() + 8 > size) break;
    text += entry;
  }
  std::size_t room = size - text.size() - tail.size();
  text += "NOTE:" + std::string(room - 6, 'X') + ";";
  text += tail;
  if (text.size() != size) throw std::logic_error("settings text of the wrong size");
  return text;
}

}  // namespace

ScratchDir::ScratchDir(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("kalimor-" + tag + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  // mkdtemp has replaced the X's in pattern with the name it made, so the path is taken only now.
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports failures without throwing, as a destructor needs.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Joins the lines with CR LF and, unless size is 0, pads to exactly size bytes with one comment
// line. With last_line_is_entry the padding goes before the last line, so that a reader meets that
// line only at the very end of the file. For 2000 bytes of text and a size of 2048 the padding is
// "#", 45 dashes and CR LF.
std::string dos_text(const std::vector<std::string>& lines, std::size_t size,
                     bool last_line_is_entry) {
  std::string body;
  for (std::size_t i = 0; i + (last_line_is_entry ? 1 : 0) < lines.size(); ++i) {
    body += lines[i] + "\r\n";
  }
  std::string last = last_line_is_entry && !lines.empty() ? lines.back() + "\r\n" : "";
  if (size == 0) return body + last;
  if (body.size() + last.size() + 3 > size) throw std::logic_error("text larger than its size");
  std::size_t fill = size - body.size() - last.size() - 3;
  return body + "#" + std::string(fill, '-') + "\r\n" + last;
}

Scenario realistic(const std::filesystem::path& dir) {
  Scenario s{"realistic", dir, {}, {}, {"USER.LOG", "CLERK.CFG"}, {}};
  std::vector<std::string> log{"# user id = configuration file"};
  for (int n = 1; n < 1000; ++n) log.push_back("USER" + number(n, 4) + "=DEPT" + number(n % 40, 2) + ".CFG");
  log.push_back("CLERK=CLERK.CFG");
  write_file(dir / "USER.LOG", dos_text(log, 0, true));

  std::vector<std::string> cfg{"# Settings for the sales clerks", "#", "# file handles and memory",
                               "F=60", "DYNF=4 # dynamic file handles", "E=0", "X=128", "XSEG=8",
                               "#", "# swapping", "SWAPK=4096", "SWAPPATH=C:\\TEMP",
                               "TEMPPATH=C:\\TEMP", "#", "# switches", "NOIDLE OFF", "NOALERT",
                               "INFO OFF", "STDERR=2", "DIREVA=SALES"};
  // Each note adds 55 bytes with its line end, so the text stops at 1954 bytes at most and still
  // leaves room for the filler up to 2048.
  for (int n = 1; text_size(cfg) < 1900; ++n) {
    cfg.push_back("# note " + number(n, 2) + ": keep this file in step with the order desk");
  }
  write_file(dir / "CLERK.CFG", dos_text(cfg, 2048, true));

  std::string evar = "F:40;SWAPK:2048;NOIDLE;DYNF:4;SWAPPATH:C:\\SWAP;TEMPPATH:C:\\TMP;XSEG:8;";
  // The settings above take 70 bytes; "NOTE:" and 125 X's bring the value to 200.
  evar += "NOTE:" + std::string(200 - evar.size() - 5, 'X');
  s.env = {{"USER", "clerk"}, {"DIREVA", evar}};
  s.args = {"direva", "//F:50", "//INFO", "//X:10", "//NOALERT", "//DYNF:4"};
  // Several settings are given more than once, so these values check precedence too: F is 60 in
  // the file, 40 in DIREVA and 50 on the command line, and 50 must win. SWAPK shows DIREVA winning
  // over the file, and E comes from the file alone.
  s.expect = {{"F", "50"}, {"SWAPK", "2048"}, {"CFGFILE", "CLERK.CFG"}, {"INFO", "ON"},
              {"E", "0"}, {"NOIDLE", "ON"}};
  return s;
}

Scenario largest(const std::filesystem::path& dir) {
  Scenario s{"largest", dir, {}, {}, {"USER.LOG", "A.CFG", "B.CFG", "C.CFG"}, {}};
  std::vector<std::string> log{"# user id = configuration file"};
  // An entry takes 22 bytes, so the loop ends at 65485 bytes at most. The CLERK line adds 13 and
  // the filler at least 3, which still fits in 65504.
  for (std::size_t used = text_size(log), n = 1; used + 40 < kLargestFile; ++n) {
    log.push_back("USER" + number(static_cast<int>(n), 5) + "=DEPT" + number(static_cast<int>(n % 40), 2) + ".CFG");
    used += log.back().size() + 2;
  }
  log.push_back("CLERK=A.CFG");
  write_file(dir / "USER.LOG", dos_text(log, kLargestFile, true));

  // Each file sets F and something of its own. The files are named in turn by USER.LOG, DIREVA and
  // the command line, and the expected XSEG, DYNF and STDERR come out right only if all three were
  // read.
  const std::pair<const char*, std::vector<std::string>> configs[] = {
      {"A.CFG", {"F=41", "XSEG=4", "SWAPPATH=C:\\A", "NOIDLE", "DIREVA=FROMA"}},
      {"B.CFG", {"F=42", "DYNF=3", "TEMPPATH=C:\\B"}},
      {"C.CFG", {"F=43", "STDERR=5", "CGACURS"}}};
  for (const auto& [name, tail] : configs) {
    write_file(dir / name, dos_text(config_lines(name, tail, kLargestFile), kLargestFile, true));
  }

  s.env = {{"USER", "clerk"},
           {"DIREVA", settings_text("CFGFILE:B.CFG;SWAPK:2048;E:64", 4096, "")}};
  s.args = {"direva"};
  for (int n = 1; n <= 62; ++n) s.args.push_back("//" + lookalike(n) + ":" + number(n, 2));
  // The entries that count follow the 62 look-alikes, so the whole command line has to be gone
  // through.
  s.args.push_back("//F:44");
  s.args.push_back("//CFGFILE:C.CFG");
  s.expect = {{"F", "44"},      {"XSEG", "4"},        {"DYNF", "3"},        {"STDERR", "5"},
              {"SWAPK", "2048"}, {"E", "64"},          {"NOIDLE", "ON"},     {"CGACURS", "ON"},
              {"SWAPPATH", "C:\\A"}, {"TEMPPATH", "C:\\B"}, {"CFGFILE", "C.CFG"}};
  return s;
}

// Changes the directory and environment of the whole process. The scenarios list their files by
// bare name, so this must come before anything opens them.
void enter(const Scenario& s) {
  std::filesystem::current_path(s.dir);
  for (const auto& [name, value] : s.env) ::setenv(name.c_str(), value.c_str(), 1);
  ::unsetenv("CLIPPER");
}

std::size_t read_floor(const std::vector<std::string>& files) {
  static char buffer[kLargestFile + 64];
  std::size_t line_ends = 0;
  for (const std::string& name : files) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + name);
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // Looking for CR touches every byte read, and returning the count keeps the loop from being
    // optimised away.
    for (ssize_t i = 0; i < n; ++i) line_ends += buffer[i] == '\r';
  }
  return line_ends;
}

// Gives the exit status, or -1 when the program could not be started or was ended by a signal. The
// list must not be empty, since its first entry is the program, looked up on PATH.
int run_command(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
