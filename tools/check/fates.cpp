// Fates of stored values for km5 check.
#include "tools/check/fates.h"

#include <algorithm>

#include "host/text.h"
#include "settings/query.h"
#include "settings/refblock.h"

namespace km5tool {

namespace {

// Every slot name a keyword can reach (fixed names and named user keywords).
std::vector<std::string> reachable_names() {
  std::vector<std::string> names;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    if (std::string name = *km5::short_name(i); !name.empty()) names.push_back(name);
  }
  return names;
}

// "C.CFG line 3", "user log USER.LOG line 2", "variable DIREVA", "argument 2".
std::string describe(const km5::Source& from) {
  // An argument has no name and a variable no line, so each kind shows only the part that finds it
  // again.
  switch (from.kind) {
    case km5::Source::kConfig: return from.name + " line " + std::to_string(from.number);
    case km5::Source::kUserLog:
      return "user log " + from.name + " line " + std::to_string(from.number);
    case km5::Source::kEnvironment: return "variable " + from.name;
    case km5::Source::kArgument: return "argument " + std::to_string(from.number);
    default: return "branded";
  }
}

}  // namespace

RunValues::RunValues(const std::vector<SourceRecord>& records, const Branded& branded)
    : branded_(branded), hints_(reachable_names()) {
  // Slots are grouped by the length of their names, one bit a slot, so a keyword need only be
  // compared with names as long as itself. Slot 4 with a three-letter name sets bit 4, value 16,
  // in by_length_[3]; lengths past the array share longer_. The 32-bit mask limits this to 32
  // slots.
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    std::string& sought = sought_[static_cast<std::size_t>(i)];
    sought = *km5::short_name(i);
    (sought.size() < by_length_.size() ? by_length_[sought.size()] : longer_) |= std::uint32_t{1}
                                                                                 << i;
  }
  // all_ points into the records, which must stay alive and unmoved as long as this object is
  // used. The searches below rely on the sort by order to find the earliest or latest storing.
  for (const auto& r : records) {
    for (const auto& v : r.values) all_.push_back(&v);
  }
  std::sort(all_.begin(), all_.end(), [](auto* a, auto* b) { return a->order < b->order; });
}

namespace {

// Storing that set the slot, as the resolution tells it (km5 query --explain names it): a
// switch set, a text stored, or the slot only marked set.
bool changes(const StoredValue& v) { return v.what != km5::Stored::kSwitchUnchanged; }
bool writes_text(const StoredValue& v) {
  return v.what == km5::Stored::kWhole || v.what == km5::Stored::kCut;
}

using host::ascii_upper;

// Called for a value that left its switch unchanged. With outside set only a semicolon ends the
// value shown, otherwise a space does too. For "OFFX" with outside set, the message names the X
// that follows.
std::string switch_trouble(std::string_view value, bool outside) {
  std::string shown(value.substr(0, value.find_first_of(outside ? ";" : " ;")));
  bool off = value.size() >= 3 && ascii_upper(value[0]) == 'O' && ascii_upper(value[1]) == 'F' &&
             ascii_upper(value[2]) == 'F';
  bool on = value.size() >= 2 && ascii_upper(value[0]) == 'O' && ascii_upper(value[1]) == 'N';
  if (outside && off)
    return "OFF turns a switch off only at the very end of the text; here \"" +
           std::string(value.substr(3, 1)) + "\" follows it: the switch stays as it was";
  if (outside && on)
    return "ON must be followed by a space or the end of the text: the switch stays as it was";
  return "a switch takes ON, OFF or nothing; \"" + shown + "\" leaves it as it was";
}

// Why the slot kept its text: only a configuration file stores it (the slot's takes), or only
// branding does.
std::string marked_note(int slot) {
  const km5::Takes& takes = km5::kSlots[static_cast<std::size_t>(slot)].takes;
  if (takes.first_config == km5::Take::kStored || takes.later_config == km5::Take::kStored) {
    return "a user keyword takes its text from configuration files only: the slot is only marked "
           "set";
  }
  return "only branding writes this slot's text: the slot is only marked set";
}

}  // namespace

EntryReport& EntryFates::add() {
  // Reports past used_ are taken again before the list grows. Each is reset to base_, so nothing
  // of an earlier entry shows through.
  if (used_ == items_.size()) {
    items_.push_back(base_);
  } else {
    items_[used_] = base_;
  }
  return items_[used_++];
}

// Gives the next entry to change the slot, not the last: if A, B and C set it in turn, A is told
// as overridden by B, B by C, and C gets null. Storings by v's own entry are skipped, so an entry
// can't override itself.
const StoredValue* RunValues::later(const StoredValue& v) const {
  for (const StoredValue* w : all_) {
    if (w->order > v.order && w->slot == v.slot && changes(*w) && !v.same_entry(*w)) return w;
  }
  return nullptr;
}

// Later storings that only mark the slot or set a switch don't count here, so a slot can be
// overridden and still keep its text.
bool RunValues::text_kept(int slot, int order) const {
  for (const StoredValue* w : all_) {
    if (w->order > order && w->slot == slot && writes_text(*w)) return false;
  }
  return true;
}

std::string RunValues::text_origin(const StoredValue& v) const {
  const StoredValue* origin = nullptr;
  // The loop runs on past each match, so origin ends as the last text written before v. The words
  // come from v.text; origin tells only where they came from, and without one the branded text is
  // the source.
  for (const StoredValue* w : all_) {
    if (w->order < v.order && w->slot == v.slot && writes_text(*w)) origin = w;
  }
  std::string text = shown_text(v.text);
  if (text.empty()) return {};
  if (origin) return "\"" + text + "\" from " + describe(origin->from);
  const BrandedSlot& b = branded_[static_cast<std::size_t>(v.slot)];
  return "\"" + text + "\"" + (b.text.empty() ? "" : " as branded");
}

std::string shown_text(const std::string& slot_text) {
  return std::string(km5::without_cell_padding(slot_text));
}

// A slot that the run set again doesn't pass, even if it was given its shipped value.
bool RunValues::shipped_unchanged(int slot) const {
  const km5::SlotDef& def = km5::kSlots[static_cast<std::size_t>(slot)];
  const BrandedSlot& b = branded_[static_cast<std::size_t>(slot)];
  return b.flag == def.shipped_set && b.text == def.shipped && first_change(slot) == nullptr;
}

const StoredValue* RunValues::first_change(int slot) const {
  for (const StoredValue* w : all_) {
    if (w->slot == slot && changes(*w)) return w;
  }
  return nullptr;
}

std::string number_trouble(int slot, const std::string& text) {
  if (km5::slot_kind(slot) != km5::kNumber) return {};
  std::string digits(km5::without_cell_padding(text));
  bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  unsigned long n = 0;
  // Reading stops at the first character that isn't a digit, and the result is taken modulo 65536:
  // "12x" reads as 12, no digits as 0, and "70000" as 70000 - 65536 = 4464.
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  std::string reads = "the host reads " + std::to_string(n % 65536);
  if (digits.empty()) return "set without a value: " + reads;
  if (!all_digits) return "\"" + digits + "\" is not a number: " + reads;
  if (n > 65535) return "above 65535: " + reads;
  return {};
}

void overridden_by(const StoredValue& w, bool text_kept, EntryReport& e) {
  e.fate = Fate::kOverridden;
  e.by = describe(w.from);
  if (text_kept) e.why = "that entry only marks the slot set, which keeps this text";
}

std::string cfgfile_note() {
  // Asks the block as the resolution left it, so this must run before another block is loaded.
  if (km5::slot_flag(km5::CFGFILE)) return {};
  return "the file it names could not be read, so CFGFILE is left not set";
}

void fate_from_value(const StoredValue& v, std::string_view value, bool outside,
                     const RunValues& run, EntryReport& e) {
  e.slot = v.slot;
  // The order of the tests decides the fate. A switch left unchanged had no effect, so nothing can
  // override it; next, a value replaced later is overridden even if it was cut. Only what remains
  // is the slot's last setting.
  if (v.what == km5::Stored::kSwitchUnchanged) {
    e.fate = Fate::kUnusable;
    e.why = switch_trouble(value, outside);
    return;
  }
  if (const StoredValue* w = run.later(v)) {
    overridden_by(*w, writes_text(v) && run.text_kept(v.slot, v.order), e);
    return;
  }
  e.last = true;
  e.fate = Fate::kApplied;
  // A number the host reads otherwise is still what the slot holds: applied, with a note, and
  // the account's status says so.
  e.why = number_trouble(v.slot, v.text);
  // A cut value replaces the applied fate but keeps any number note, which was judged on the text
  // as cut. misread stays false, so the entry is counted as passed over and not also as read
  // otherwise.
  if (v.what == km5::Stored::kCut) {
    e.fate = Fate::kCut;
    e.kept = shown_text(v.text);
  } else if (v.what == km5::Stored::kMarked) {
    std::string origin = run.text_origin(v);
    e.why =
        marked_note(v.slot) + (origin.empty() ? "; it holds no text" : "; its text is " + origin);
    // Text offered to a slot that was only marked is quoted up to its end: "AB;C" gives "AB" is
    // not taken. A value that is empty or starts with a separator offered none.
    if (!value.empty() && value[0] != ';' && value[0] != ' ') {
      e.why += "; \"" + std::string(value.substr(0, value.find_first_of(outside ? ";" : " ;"))) +
               "\" is not taken";
    }
  } else if (v.slot == km5::CFGFILE) {
    e.why = cfgfile_note();
  } else {
    // In this branch why can only have come from number_trouble, so a note here means the host
    // reads another number.
    e.misread = !e.why.empty();
  }
}

}  // namespace km5tool
