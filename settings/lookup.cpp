// Option lookup service.
#include "settings/lookup.h"

#include "host/options.h"
#include "settings/refblock.h"
#include "settings/resolve.h"

namespace km5 {

// The first differing byte decides: a space there in the stored name is a match whatever the
// keyword holds, so stored "AB " takes both "AB" and "ABX".
bool name_matches(const char* stored, const char* keyword) {
  for (;; ++stored, ++keyword) {
    if (*stored == *keyword) {
      if (*stored == '\0') return true;
    } else {
      return *stored == ' ';
    }
  }
}

const char* slot_lookup(const char* keyword) {
  static const char kOn[] = "ON";
  LibraryState& s = state();
  if (s.first_query) {
    // Cleared before resolve() runs, so a lookup made while resolving does not start it again.
    s.first_query = false;
    resolve();
  }
  s.last_kind = 0;
  if (!keyword) return nullptr;
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (!name_matches(slot_name(i), keyword)) continue;
    // Set before the flag test: an unset slot answers nullptr too, but leaves its kind here.
    s.last_kind = static_cast<std::uint8_t>(slot_kind(i) | (slot_flag(i) ? kFlag : 0));
    if (!slot_flag(i)) return nullptr;
    if (slot_is_switch(i)) return kOn;
    return slot_text(i);
  }
  return nullptr;
}

std::int16_t numeric_lookup(const char* keyword) {
  return host::number_from_answer(slot_lookup(keyword));
}

void install() { host::replace_lookups(slot_lookup, numeric_lookup); }

}  // namespace km5
