// The terminal's description, read before curses takes the terminal, so that a terminal that
// cannot be used is refused with the terminal untouched.
#include "host/screen/backend_probe.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace host {

std::optional<std::string> unusable_terminal(const char* term) {
  std::string name = term ? term : "";
  if (name.empty()) return std::string("TERM is not set, so the terminal's type is unknown");
  int err = 0;
  // Only reads the description; no output, no change of modes.
  if (setupterm(term, STDOUT_FILENO, &err) != OK) {
    if (err == 0) return "unknown terminal type \"" + name + "\"";
    return "no description of the terminal type \"" + name + "\" can be read";
  }
  char* cup = tigetstr("cup");
  bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  bool hardcopy = tigetflag("hc") > 0;
  del_curterm(cur_term);
  if (!addressable || hardcopy) return "the terminal \"" + name + "\" cannot place the cursor";
  return std::nullopt;
}

}  // namespace host
