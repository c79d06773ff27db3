// Storing a found value into its slot: switches by their ON/OFF rules, text cut to what the
// slot's kind takes, each by the rules of the source it came from.
#include "settings/store.h"

#include "host/text.h"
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
  observer().value_stored(slot, from, on ? Stored::kSwitchOn : Stored::kSwitchOff);
}

// Sets the flag and copies what the kind allows; the copy stops at a space only in files.
void store_text_value(int slot, const char* v, const Source& from, bool from_config) {
  set_flag(slot);
  Stored what = Stored::kMarked;
  if (std::size_t n = copy_count(slot, from_config)) {
    what = copy_value(slot, v, n, from_config) ? Stored::kCut : Stored::kWhole;
  }
  observer().slot_set(slot, from);
  observer().value_stored(slot, from, what);
}

}  // namespace

bool copy_value(int slot, const char* value, std::size_t count, bool stop_at_space) {
  char buffer[40];
  std::size_t n = 0;
  count = count < slot_capacity(slot) ? count : slot_capacity(slot);
  auto ends = [&](char c) { return c == '\0' || c == ';' || (stop_at_space && c == ' '); };
  while (n < count && !ends(value[n])) {
    buffer[n] = host::ascii_upper(value[n]);
    ++n;
  }
  store_text(slot, buffer, n);
  return n == count && !ends(value[n]);
}

void store_from_config(int slot, const char* v, const Source& from) {
  if (is_switch(slot)) {
    if (v[0] == '\0' || v[0] == ' ' || v[0] == ';' || (v[0] == 'O' && v[1] == 'N')) {
      set_switch(slot, true, from);
    } else if (v[0] == 'O' && v[1] == 'F' && v[2] == 'F' &&
               (v[3] == '\0' || v[3] == ' ' || v[3] == ';')) {
      set_switch(slot, false, from);
    } else {
      observer().value_stored(slot, from, Stored::kSwitchUnchanged);
    }
    return;
  }
  store_text_value(slot, v, from, true);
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
    } else {
      observer().value_stored(slot, from, Stored::kSwitchUnchanged);
    }
    return;
  }
  store_text_value(slot, v, from, false);
}

}  // namespace km5
