// Value storing rules.
#include "host/text.h"
#include "settings/store.h"

#include "settings/refblock.h"

namespace km5 {
namespace {

bool is_switch(int slot) {
  std::uint8_t k = slot_kind(slot);
  return k == kSwitch || k == kSwitchUdk;
}

// Characters that a source may copy into a cell of that kind (SWAPK's cell holds one more).
std::size_t copy_count(int slot, bool from_config) {
  switch (slot_kind(slot)) {
    case kPath:
    case kNumber:
      return slot_capacity(slot);
    case kUdkValue:
      return from_config ? slot_capacity(slot) : 0;
    default:
      return 0;
  }
}

void set_switch(int slot, bool on, const Source& from) {
  on ? set_flag(slot) : clear_flag(slot);
  observer().slot_set(slot, from);
}

}  // namespace

void copy_value(int slot, const char* value, std::size_t count, bool stop_at_space) {
  char buffer[40];
  std::size_t n = 0;
  count = count < slot_capacity(slot) ? count : slot_capacity(slot);
  while (n < count) {
    char c = value[n];
    if (c == '\0' || c == ';' || (stop_at_space && c == ' ')) break;
    buffer[n++] = host::ascii_upper(c);
  }
  store_text(slot, buffer, n);
}

void store_from_config(int slot, const char* v, const Source& from) {
  if (is_switch(slot)) {
    if (v[0] == '\0' || v[0] == ' ' || v[0] == ';' || (v[0] == 'O' && v[1] == 'N')) {
      set_switch(slot, true, from);
    } else if (v[0] == 'O' && v[1] == 'F' && v[2] == 'F' &&
               (v[3] == '\0' || v[3] == ' ' || v[3] == ';')) {
      set_switch(slot, false, from);
    }
    return;
  }
  set_flag(slot);
  if (std::size_t n = copy_count(slot, true)) copy_value(slot, v, n, true);
  observer().slot_set(slot, from);
}

void store_from_outside(int slot, const char* v, const Source& from) {
  if (is_switch(slot)) {
    auto is = [](char c, char letter) { return host::ascii_upper(c) == letter; };
    if (v[0] == '\0' || v[0] == ' ') {
      set_switch(slot, true, from);
    } else if (is(v[0], 'O') && is(v[1], 'N') && (v[2] == '\0' || v[2] == ' ')) {
      set_switch(slot, true, from);
    } else if (is(v[0], 'O') && is(v[1], 'F') && is(v[2], 'F') && v[3] == '\0') {
      set_switch(slot, false, from);
    }
    return;
  }
  set_flag(slot);
  if (std::size_t n = copy_count(slot, false)) copy_value(slot, v, n, false);
  observer().slot_set(slot, from);
}

}  // namespace km5
