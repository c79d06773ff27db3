// Numbered settings of the host. Colour and cursor live with the screen; the rest is kept here.
#include "host/screen/sets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "host/screen/screen.h"
#include "host/text.h"

namespace host {
namespace {

// Settings sit in a table indexed by their number, and the kind of each slot decides which values
// set() accepts. Colour and cursor are passed on to the screen before the table is looked at, so
// their slots are never used. The table is built from defaults() on first use, and reset_sets()
// replaces it whole.
enum class Kind { kNone, kLogical, kNumber, kText };

struct Slot {
  Kind kind = Kind::kNone;
  Item value;
};

// One slot more than kCount lets a setting's number be its index; slot 0 is out of reach because
// valid() starts at 1. Numbers not listed below stay kNone with an empty item.
std::array<Slot, setting::kCount + 1> defaults() {
  std::array<Slot, setting::kCount + 1> s{};
  auto logical = [&](int n, bool v) { s[n] = {Kind::kLogical, Item::logical(v)}; };
  auto number = [&](int n, double v) { s[n] = {Kind::kNumber, Item::number(v)}; };
  auto text = [&](int n, const char* v) { s[n] = {Kind::kText, Item::text(v)}; };
  number(setting::kTypeahead, 50);
  text(setting::kDevice, "SCREEN");
  logical(setting::kBell, false);
  logical(setting::kConfirm, false);
  logical(setting::kEscape, true);
  logical(setting::kInsert, false);
  logical(setting::kExit, false);
  logical(setting::kIntensity, true);
  logical(setting::kScoreboard, true);
  logical(setting::kDelimiters, false);
  text(setting::kDelimChars, "::");
  logical(setting::kWrap, false);
  number(setting::kMessage, 0);
  logical(setting::kMcenter, false);
  logical(setting::kScrollBreak, true);
  return s;
}

std::array<Slot, setting::kCount + 1>& slots() {
  static std::array<Slot, setting::kCount + 1> s = defaults();
  return s;
}

bool valid(int n) { return n >= 1 && n <= setting::kCount; }

// Logical settings also take the words ON and OFF, as SET ... ON|OFF passes them.
bool as_logical(const Item& v, bool& out) {
  if (v.is_logical()) return out = v.log(), true;
  if (!v.is_text()) return false;
  // Spaces are dropped wherever they stand and case is ignored, so " on " counts as ON.
  std::string w;
  for (char c : v.str())
    if (c != ' ') w += ascii_upper(c);
  if (w == "ON") return out = true, true;
  if (w == "OFF") return out = false, true;
  return false;
}

}  // namespace

Item set(int n) {
  if (n == setting::kColor) return Item::text(setcolor());
  if (n == setting::kCursor) return Item::number(setcursor());
  if (!valid(n)) return {};
  return slots()[n].value;
}

Item set(int n, const Item& value) {
  // Read before any change, so the previous value is returned even when the new one is refused.
  Item old = set(n);
  if (n == setting::kColor) {
    if (value.is_text()) setcolor(value.str());
    return old;
  }
  if (n == setting::kCursor) {
    // A fraction is cut off, and setcursor() then ignores shapes outside 0 to 4.
    if (value.is_number()) setcursor(static_cast<int>(value.num()));
    return old;
  }
  if (!valid(n)) return old;
  Slot& s = slots()[n];
  bool b = false;
  switch (s.kind) {
    case Kind::kLogical:
      if (as_logical(value, b)) s.value = Item::logical(b);
      break;
    case Kind::kNumber:
      if (value.is_number()) s.value = value;
      break;
    case Kind::kText:
      if (value.is_text()) s.value = value;
      break;
    // A slot without a default has no type to keep, so it takes any value.
    case Kind::kNone:
      s.value = value;
      break;
  }
  return old;
}

// Only the table is replaced; the screen's own colour and cursor shape are set afresh by
// detail::install().
void reset_sets() { slots() = defaults(); }

bool set_on(int n) { return set(n).log(); }
int set_number(int n) {
  Item v = set(n);
  if (!v.is_number() || !std::isfinite(v.num())) return 0;
  // Clamping keeps the conversion within int: 3e9 gives 1000000000, and 2.7 gives 2.
  return static_cast<int>(std::clamp(v.num(), -1e9, 1e9));
}

}  // namespace host
