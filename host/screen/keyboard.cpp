// Keyboard of the host: the type-ahead buffer in front of the backend's keys, and bindings.
#include "host/screen/keyboard.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "host/screen/recover.h"
#include "host/screen/screen.h"
#include "host/screen/screen_state.h"

namespace host {
namespace {

struct KeyState {
  std::deque<int> typeahead;
  int last = 0;
  std::map<int, Block> handlers;
  int ctrl_c = key::kPgDn;  // what Ctrl-C from the keyboard reads as
};

KeyState& keys() {
  static KeyState k;
  return k;
}

int took(int k) {
  keys().last = k;
  return k;
}

std::optional<int> read_backend(int timeout_ms) {
  std::optional<int> key = detail::screen().backend->read_key(timeout_ms);
  if (key == key::kAltC) throw Cancelled{};
  if (key == key::kCtrlC) return keys().ctrl_c;
  return key;
}

}  // namespace

namespace detail {
void reset_keyboard() { keys() = KeyState{}; }
}  // namespace detail

int inkey(std::optional<double> seconds) {
  KeyState& k = keys();
  if (!k.typeahead.empty()) {
    int key = k.typeahead.front();
    k.typeahead.pop_front();
    return took(key);
  }
  refresh();
  if (!seconds || *seconds < 0 || std::isnan(*seconds)) {
    std::optional<int> key = read_backend(0);
    return key ? took(*key) : 0;
  }
  if (*seconds == 0) {
    for (;;)
      if (std::optional<int> key = read_backend(-1)) return took(*key);
  }
  // The backend waits out the time itself; no key in it means none came.
  double ms = std::min(*seconds, 86400.0 * 365) * 1000.0;
  // The cap of 2.0e9 keeps the value within an int; 0.0005 seconds truncates to 0 ms and becomes a
  // poll.
  std::optional<int> key = read_backend(static_cast<int>(std::min(ms, 2.0e9)));
  return key ? took(*key) : 0;
}

CtrlCReadsAs::CtrlCReadsAs(int key) : previous_(keys().ctrl_c) { keys().ctrl_c = key; }
CtrlCReadsAs::~CtrlCReadsAs() { keys().ctrl_c = previous_; }

int lastkey() { return keys().last; }

int nextkey() {
  KeyState& k = keys();
  if (k.typeahead.empty()) {
    refresh();
    if (std::optional<int> key = read_backend(0)) k.typeahead.push_back(*key);
  }
  return k.typeahead.empty() ? 0 : k.typeahead.front();
}

void keyboard(std::string_view text) {
  KeyState& k = keys();
  k.typeahead.clear();
  // Through unsigned char, byte 255 stays 255; as a signed char it would become -1, the code of
  // F2.
  for (char c : text) k.typeahead.push_back(static_cast<unsigned char>(c));
}

void clear_typeahead() {
  keys().typeahead.clear();
  while (read_backend(0)) {
  }
}

Block setkey(int key) {
  auto it = keys().handlers.find(key);
  return it == keys().handlers.end() ? Block{} : it->second;
}

Block setkey(int key, Block handler) {
  Block old = setkey(key);
  if (handler)
    keys().handlers[key] = std::move(handler);
  else
    keys().handlers.erase(key);
  return old;
}

int wait_key(std::string_view readvar, host::source_location caller,
             const std::function<void()>& after_handler) {
  for (;;) {
    int key = inkey(0);
    // A copy, so the handler may rebind or unbind its own key while it runs.
    Block handler = setkey(key);
    if (!handler) return key;
    handler({Item::text(procname(caller)), Item::number(procline(caller)), Item::text(readvar)});
    if (after_handler) after_handler();
  }
}

}  // namespace host
