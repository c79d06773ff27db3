// Reading a scenario from fuzz input.
#include "scenario.h"

#include <cstdlib>
#include <string_view>

#include "block.h"
#include "check.h"
#include "host/env.h"
#include "settings/lookup.h"

namespace kfuzz {

// Turns raw fuzz bytes into a scenario and puts it in force. Parsing rejects nothing: missing
// sections leave their fields at the defaults. stage() and start_fresh() are independent halves,
// the first for files and environment variables, the second for the block, arguments and lookups,
// so a target can use one without the other.
Scenario parse_scenario(const std::uint8_t* data, std::size_t size) {
  Scenario s;
  if (size == 0) return s;
  unsigned control = data[0];
  s.variant = control & 1;
  s.lines = control & 2;
  // A control byte of 0x14 gives 5 here.
  s.fail_allocation = (control >> 2) & 7;
  std::vector<std::string_view> parts =
      split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "\n%%\n");
  // parts[0] is read without a size check, so split must return at least one part even for empty
  // text.
  if (!(control & 0x20)) s.direva = c_text(parts[0]);
  if (!(control & 0x40) && parts.size() > 1) s.user = c_text(parts[1]);
  if (parts.size() > 2) {
    for (std::string_view a : split(parts[2], "\n")) {
      if (!a.empty()) s.args.push_back(c_text(a));
    }
  }
  for (std::size_t i = 3; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::size_t eol = part.find('\n');
    MemFile f;
    // Without a newline eol is npos, so the whole section is the name and the file has no bytes.
    std::string name = c_text(part.substr(0, eol));
    if (!name.empty() && (name[0] == '!' || name[0] == '?' || name[0] == '^')) {
      f.read_fails = name[0] == '!';
      f.read_short = name[0] == '?';
      f.seek_fails = name[0] == '^';
      // Only one mark is taken off: "!?x" is a file named "?x" whose read fails.
      name.erase(0, 1);
    }
    f.name = name;
    if (eol != std::string_view::npos) f.bytes = std::string(part.substr(eol + 1));
    s.files.push_back(std::move(f));
  }
  return s;
}

std::string describe(const Scenario& s) {
  std::string d = "variant " + std::to_string(s.variant) + ", failing block " +
                  std::to_string(s.fail_allocation);
  d += ", DIREVA " + (s.direva ? "«" + shown(*s.direva) + "»" : std::string("unset"));
  d += ", USER " + (s.user ? "«" + shown(*s.user) + "»" : std::string("unset"));
  for (const auto& a : s.args) d += ", arg «" + shown(a) + "»";
  for (const auto& f : s.files) {
    d += ", file «" + shown(f.name) + "»" + (f.read_fails ? "(read fails)" : "") +
         (f.read_short ? "(short read)" : "") + (f.seek_fails ? "(seek fails)" : "") + " = «" +
         shown(f.bytes.substr(0, 200)) + (f.bytes.size() > 200 ? "…" : "") + "»";
  }
  return d;
}

void set_variable(const char* name, const std::optional<std::string>& value) {
  // An empty value still sets the variable; only an absent one removes it.
  value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

MemFs& stage(const Scenario& s) {
  // One object serves all calls, so staging again changes what an earlier reference sees.
  static MemFs fs;
  fs.clear();
  for (const auto& f : s.files) fs.add(f);
  set_variable("DIREVA", s.direva);
  set_variable("USER", s.user);
  return fs;
}

std::vector<std::string> command_line(const Scenario& s) {
  std::vector<std::string> args{"prog"};
  args.insert(args.end(), s.args.begin(), s.args.end());
  return args;
}

void start_fresh(const Scenario& s) {
  fresh_block(s.variant);
  host::set_args(command_line(s));
  km5::install();
}

}  // namespace kfuzz
