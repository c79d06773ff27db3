// The host run time's process state in one place: what the program registers before MAIN, and
// what one run changes. Screen and keyboard state live with the backend (host/screen_state.h),
// reset by each ScreenSession; the settings core keeps its own beside the reference block.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/extend.h"
#include "host/memory.h"
#include "host/options.h"
#include "host/startup.h"

namespace host {

using Reset = void (*)();
// Adds fn to what reset_for_tests runs once the host's own state is back at its start: each
// library registers the reset of its own state. Returns true so that it can initialise a static.
bool add_reset(Reset fn);

// Puts the process back as at program start, for the next test or fuzz input: the argument
// list, both lookup entries, the kept answers, the start-up record, the allocation failure hook,
// then every registered library reset. What registered itself at link time stays, and so do
// live memory blocks and calls installed for a scope (ScopedSysOps).
void reset_for_tests();

namespace detail {

struct MemoryBlock {
  void* data;
  std::size_t bytes;
};

struct State {
  // Registered before MAIN, by static initialisers of the libraries linked in.
  std::vector<Initializer> initializers;
  std::map<std::string, Function, std::less<>> functions;
  std::vector<Reset> resets;

  // The run.
  std::vector<std::string> args;  // the program name first
  TextLookup text_entry = host_text_lookup;
  NumericLookup numeric_entry = host_numeric_lookup;
  std::deque<std::string> answers;  // the host lookup's answers live for the rest of the run
  HostRecord record;
  int last_file_error = 0;

  // Memory blocks by handle and by address, and what was taken.
  std::map<MemHandle, MemoryBlock> handles;
  std::map<void*, std::size_t> paragraphs;
  MemCounters counters;
  MemHandle next_handle = 1;
  std::function<bool(std::size_t)> alloc_failure;
};

// Built on first use, so that static initialisers of any library may register with it.
State& state();

}  // namespace detail
}  // namespace host
