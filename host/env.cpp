// Environment and argument list.
#include "host/env.h"

#include <cstring>

#include "host/state.h"

extern char** environ;

namespace host {

std::string env_value(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return {};
  for (char** e = environ; e && *e; ++e) {
    const char* entry = *e;
    if (std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=') {
      return entry + name.size() + 1;
    }
  }
  return {};
}

const std::vector<std::string>& args() { return detail::state().args; }
void set_args(std::vector<std::string> arguments) { detail::state().args = std::move(arguments); }

}  // namespace host
