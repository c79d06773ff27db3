// The host's one state object and its reset.
#include "host/state.h"

namespace host {

namespace detail {
State& state() {
  static State s;
  return s;
}
}  // namespace detail

bool add_reset(Reset fn) {
  detail::state().resets.push_back(fn);
  return true;
}

void reset_for_tests() {
  detail::State& s = detail::state();
  s.args.clear();
  replace_lookups(host_text_lookup, host_numeric_lookup);
  s.answers.clear();
  s.record = HostRecord();
  s.last_file_error = 0;
  s.alloc_failure = nullptr;
  for (Reset fn : s.resets) fn();
}

}  // namespace host
