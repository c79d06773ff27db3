// Storing a found value into its slot: switches by their ON/OFF rules, text cut to what the
// slot's kind takes, each by the rules of the source it came from.
#include "settings/store.h"

#include "host/text.h"
#include "settings/refblock.h"

namespace km5 {
namespace {

// Characters that a source may copy into a cell of the kind the block gives the slot (SWAPK's
// cell holds one more): the slot table's column agrees for the shipped kinds, and a block made
// by hand with other kinds is copied into as its kinds say.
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

enum class SwitchAnswer { kOn, kOff, kUnchanged };

// In a prepared file (upper case already): no value, or one that begins with ON, turns it on;
// OFF as a whole value turns it off.
SwitchAnswer config_switch(const char* v) {
  if (v[0] == '\0' || v[0] == ' ' || v[0] == ';' || (v[0] == 'O' && v[1] == 'N')) {
    return SwitchAnswer::kOn;
  }
  if (v[0] == 'O' && v[1] == 'F' && v[2] == 'F' && (v[3] == '\0' || v[3] == ' ' || v[3] == ';')) {
    return SwitchAnswer::kOff;
  }
  return SwitchAnswer::kUnchanged;
}

// In the variable or an argument, in either case: no value or ON turns it on, OFF with nothing
// after it turns it off.
SwitchAnswer outside_switch(const char* v) {
  auto is = [](char c, char letter) { return host::ascii_upper(c) == letter; };
  if (v[0] == '\0' || v[0] == ' ') return SwitchAnswer::kOn;
  if (is(v[0], 'O') && is(v[1], 'N') && (v[2] == '\0' || v[2] == ' ')) return SwitchAnswer::kOn;
  if (is(v[0], 'O') && is(v[1], 'F') && is(v[2], 'F') && v[3] == '\0') return SwitchAnswer::kOff;
  return SwitchAnswer::kUnchanged;
}

void store_switch(int slot, SwitchAnswer answer, const Source& from) {
  if (answer == SwitchAnswer::kUnchanged) {
    observer().value_stored(slot, from, Stored::kSwitchUnchanged);
    return;
  }
  const bool on = answer == SwitchAnswer::kOn;
  on ? set_flag(slot) : clear_flag(slot);
  observer().slot_set(slot, from);
  observer().value_stored(slot, from, on ? Stored::kSwitchOn : Stored::kSwitchOff);
}

// Sets the flag and copies what the kind allows, unless the slot is only marked set; the copy
// stops at a space only in files.
void store_text_value(int slot, const char* v, const Source& from, bool from_config, Take take) {
  set_flag(slot);
  Stored what = Stored::kMarked;
  if (std::size_t n = take == Take::kStored ? copy_count(slot, from_config) : 0) {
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

void store_value(int slot, const char* v, const Source& from, Setter setter) {
  const Take take = kSlots[static_cast<std::size_t>(slot)].takes.from(setter);
  const bool from_config = setter != Setter::kOutside;
  if (take == Take::kRefused) {
    observer().value_refused(slot, from, refusal(slot, setter));
  } else if (slot_is_switch(slot)) {
    store_switch(slot, from_config ? config_switch(v) : outside_switch(v), from);
  } else {
    store_text_value(slot, v, from, from_config, take);
  }
}

bool searched_for(int slot, Setter setter) {
  if (slot_name(slot)[0] == '\0') return false;
  return kSlots[static_cast<std::size_t>(slot)].takes.from(setter) != Take::kRefused ||
         observer().wants_refusals();
}

}  // namespace km5
