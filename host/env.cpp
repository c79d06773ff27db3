// Environment and argument list.
#include "host/env.h"

#include <sys/auxv.h>

#include <cstring>

#include "host/state.h"

// Reads variables straight from environ, reports secure execution from the kernel or a scoped
// override, and keeps the arguments in the host's state.
extern char** environ;

namespace host {

std::string env_value(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return {};
  for (char** e = environ; e && *e; ++e) {
    const char* entry = *e;
    // The character after the match must be "=", so USER does not match "USERNAME=x"; a full match
    // also ensures that index lies within the entry.
    if (std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=') {
      return entry + name.size() + 1;
    }
  }
  return {};
}

namespace {

int forced_secure = -1;  // -1: ask the kernel; 0 or 1: the answer a test chose

}  // namespace

bool secure_execution() {
  if (forced_secure >= 0) return forced_secure == 1;
  return ::getauxval(AT_SECURE) != 0;
}

ScopedSecureExecution::ScopedSecureExecution(bool secure) : previous_(forced_secure) {
  forced_secure = secure ? 1 : 0;
}
// Restoring the previous value lets overrides nest.
ScopedSecureExecution::~ScopedSecureExecution() { forced_secure = previous_; }

const std::vector<std::string>& args() { return detail::state().args; }
void set_args(std::vector<std::string> arguments) { detail::state().args = std::move(arguments); }

}  // namespace host
