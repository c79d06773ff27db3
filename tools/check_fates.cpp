// Fates of stored values for km5 check.
#include "tools/check_fates.h"

#include <algorithm>

#include "host/text.h"
#include "settings/refblock.h"

namespace km5tool {

// Keeps pointers into records, not copies: the records and their values must outlive this object
// and stay where they are. Sorting by order lets later and first_change stop at their first match.
RunValues::RunValues(const std::vector<SourceRecord>& records) {
  for (const auto& r : records) {
    for (const auto& v : r.values) all_.push_back(&v);
  }
  std::sort(all_.begin(), all_.end(), [](auto* a, auto* b) { return a->order < b->order; });
}

namespace {

// Storing that changed the slot: a switch set or a text stored. A slot only marked set keeps
// the text it had, so the value before it still stands.
bool changes(const StoredValue& v) {
  return v.what != km5::Stored::kSwitchUnchanged && v.what != km5::Stored::kMarked;
}

using host::ascii_upper;

std::string switch_trouble(std::string_view value, bool outside) {
  // The value runs on to the end of the text, so only its first part is quoted. Outside a file a
  // space does not end it: "YES NO;X" is shown as "YES NO" there, but as "YES" from a file.
  std::string shown(value.substr(0, value.find_first_of(outside ? ";" : " ;")));
  bool off = value.size() >= 3 && ascii_upper(value[0]) == 'O' && ascii_upper(value[1]) == 'F' &&
             ascii_upper(value[2]) == 'F';
  bool on = value.size() >= 2 && ascii_upper(value[0]) == 'O' && ascii_upper(value[1]) == 'N';
  // off guarantees at least three bytes, so taking the byte after them cannot throw, even when
  // there is none.
  if (outside && off) return "OFF turns a switch off only at the very end of the text; here \"" + std::string(value.substr(3, 1)) + "\" follows it: the switch stays as it was";
  if (outside && on) return "ON must be followed by a space or the end of the text: the switch stays as it was";
  return "a switch takes ON, OFF or nothing; \"" + shown + "\" leaves it as it was";
}

std::string marked_trouble(int slot) {
  if (km5::slot_kind(slot) == km5::kUdkValue) {
    return "a user keyword takes its text from configuration files only: the slot is only marked set";
  }
  return "only branding writes this slot's text: the slot is only marked set";
}

}  // namespace

// Gives the nearest later change, not the last one: with changes of one slot at orders 1, 4 and 9,
// the first is overridden by 4 and the second by 9. Null means v still stands.
const StoredValue* RunValues::later(const StoredValue& v) const {
  for (const StoredValue* w : all_) {
    if (w->order > v.order && w->slot == v.slot && changes(*w)) return w;
  }
  return nullptr;
}

const StoredValue* RunValues::first_change(int slot) const {
  for (const StoredValue* w : all_) {
    if (w->slot == slot && changes(*w)) return w;
  }
  return nullptr;
}

std::string slot_label(int slot) {
  std::string name = km5::slot_name(slot);
  // A name without a space is kept whole, as find then gives npos.
  return name.substr(0, name.find(' '));
}

std::vector<std::string> reachable_names() {
  std::vector<std::string> names;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    // A slot whose name is empty or starts with a space has no label and is left out.
    if (!slot_label(i).empty()) names.push_back(slot_label(i));
  }
  return names;
}

std::string describe(const km5::Source& from) {
  switch (from.kind) {
    case km5::Source::kConfig: return from.name + " line " + std::to_string(from.number);
    case km5::Source::kUserLog: return "user log " + from.name + " line " + std::to_string(from.number);
    case km5::Source::kEnvironment: return "variable " + from.name;
    case km5::Source::kArgument: return "argument " + std::to_string(from.number);
    default: return "branded";
  }
}

// Gives "" when there is nothing to tell: the slot is not a number, or the text is plain digits up
// to 65535.
std::string number_trouble(int slot, const std::string& text) {
  if (km5::slot_kind(slot) != km5::kNumber) return {};
  std::string digits(host::drop_trailing_spaces(text));
  bool all_digits = !digits.empty() &&
                    std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  unsigned long n = 0;
  // Reads the leading digits and stops at the first other character, so "12A" reads as 12 and an
  // empty text as 0.
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  // The remainder is what is told as read: 70000 gives 70000 - 65536 = 4464.
  std::string reads = "the host reads " + std::to_string(n % 65536);
  if (digits.empty()) return "set without a value: " + reads;
  if (!all_digits) return "\"" + digits + "\" is not a number: " + reads;
  if (n > 65535) return "above 65535: " + reads;
  return {};
}

std::string cfgfile_note() {
  // Looks at the slot's flag as it is now, so the answer is about the run only once the resolution
  // has finished.
  if (km5::slot_flag(km5::CFGFILE)) return {};
  return "the file it names could not be read, so CFGFILE is left not set";
}

void fate_from_value(const StoredValue& v, std::string_view value, bool outside,
                     const RunValues& run, EntryReport& e) {
  // Sets only the members its case needs, so e must come with by, kept and why already empty.
  e.slot = v.slot;
  // Comes before the search for a later value: this one changed nothing, so there is nothing to
  // override.
  if (v.what == km5::Stored::kSwitchUnchanged) {
    e.fate = Fate::kUnusable;
    e.why = switch_trouble(value, outside);
    return;
  }
  // Comes before the checks of the value itself: a bad number or a cut text that was replaced
  // later is told as overridden only.
  if (const StoredValue* w = run.later(v)) {
    e.fate = Fate::kOverridden;
    e.by = describe(w->from);
    return;
  }
  e.fate = Fate::kApplied;
  if (v.what == km5::Stored::kCut) {
    e.fate = Fate::kCut;
    e.kept = v.text;
  } else if (v.what == km5::Stored::kMarked && !value.empty() && value[0] != ';' && value[0] != ' ') {
    e.fate = Fate::kUnusable;
    // Reached only when text was given. A slot marked by an empty value, or by one starting with
    // ";" or a space, loses nothing and can stay applied.
    e.why = marked_trouble(v.slot);
  } else if (std::string trouble = number_trouble(v.slot, v.text); !trouble.empty()) {
    e.fate = Fate::kUnusable;
    e.why = trouble;
  } else if (v.slot == km5::CFGFILE) {
    // Adds a reason only; the fate stays applied.
    e.why = cfgfile_note();
  }
}

}  // namespace km5tool
