// Building km5 check's account: the entries of each source and what became of them.
#include "tools/check_report.h"

#include <algorithm>

#include "settings/refblock.h"
#include "tools/check_entries.h"
#include "tools/check_fates.h"

namespace km5tool {

// The names are picked by the enumerator's number, so they must stand in the order of Fate: kCut
// is 4 and gives "cut". A fate added to the enum needs its name at the same place.
const char* fate_name(Fate f) {
  static const char* const kNames[] = {"applied",   "overridden",  "not_a_slot",
                                       "unusable",  "cut",         "duplicate",
                                       "not_allowed", "not_searched", "other_id"};
  return kNames[static_cast<int>(f)];
}

// Overridden entries and those of the user log that were not needed are left out, so they do not
// turn the exit status to 1.
bool passed_over(Fate f) {
  return f == Fate::kNotASlot || f == Fate::kUnusable || f == Fate::kCut || f == Fate::kDuplicate ||
         f == Fate::kNotAllowed;
}

namespace {

// Why this source may not set the slot ("" when it may).
std::string not_allowed(const SourceRecord& r, int slot) {
  bool file = r.kind == SourceRecord::kFile;
  if (slot == km5::SERIAL) return "only branding sets SERIAL";
  if (file && slot == km5::CFGFILE) return "a configuration file never sets CFGFILE";
  // The first configuration file falls through to "" for these two slots; the same USERID entry in
  // a file of another role is refused.
  if (file && r.role != km5::FileRole::kFirstConfig && (slot == km5::USERID || slot == km5::LOGFILE)) {
    return "only the configuration file named by the branded CFGFILE sets " + slot_label(slot);
  }
  if (!file && (slot == km5::EVAR || slot == km5::USERID || slot == km5::LOGFILE)) {
    return "the variable and the arguments never set " + slot_label(slot);
  }
  return {};
}

// Gives the lowest slot whose name the keyword matches, or -1 when none does.
int slot_named(const std::string& keyword) {
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    if (keyword_matches(keyword, km5::slot_name(i))) return i;
  }
  return -1;
}

// The entry's value as the search gives it, to the end of the text.
std::string_view entry_value(const SourceRecord& r, const TextEntry& e) {
  // substr throws when its start lies past the end, so such an offset gives an empty value
  // instead.
  if (e.value == kNoValue || e.value >= r.text.size()) return {};
  return std::string_view(r.text).substr(e.value);
}

// The value stored for slot from these records at the entry's value; in environment mode an
// empty value before ";" is matched by the slot alone.
const StoredValue* stored_at(const std::vector<const SourceRecord*>& records, int slot,
                             const TextEntry& e) {
  for (const SourceRecord* r : records) {
    for (const StoredValue& v : r->values) {
      if (v.slot != slot) continue;
      if (v.from.offset == e.value || (v.from.offset == km5::Source::kNoOffset && e.semicolon)) return &v;
    }
  }
  return nullptr;
}

int line_of(const SourceRecord& r, std::size_t offset) {
  auto it = std::upper_bound(r.line_starts.begin(), r.line_starts.end(), offset);
  return static_cast<int>(it - r.line_starts.begin()) + 1;
}

}  // namespace

std::string_view value_text(const SourceRecord& r, const TextEntry& e) { return entry_value(r, e); }

// Offsets count from 0 and positions from 1: offset 0 in argument 2 gives "argument 2 position 1",
// in the variable "position 1".
std::string where(const SourceRecord& r, std::size_t offset) {
  if (r.kind == SourceRecord::kFile) return "line " + std::to_string(line_of(r, offset));
  std::string at = "position " + std::to_string(offset + 1);
  return r.kind == SourceRecord::kArgument ? "argument " + std::to_string(r.index) + " " + at : at;
}

EntryReport entry_report(const SourceRecord& r, const TextEntry& e) {
  EntryReport out;
  out.keyword = e.keyword;
  // A file's prepared text ends in " ;" beyond its bytes.
  std::size_t start = std::min(e.start, r.raw.size()), end = std::min(e.end, r.raw.size());
  out.text = r.raw.substr(start, end > start ? end - start : 0);
  if (r.kind == SourceRecord::kFile) {
    out.line = line_of(r, e.start);
  } else {
    out.position = static_cast<int>(e.start) + 1;
  }
  return out;
}

// The first test that applies decides the fate, so the order of the branches matters. first_seen
// belongs to the caller and holds, for each slot, where its first entry stood; it must be kept
// from entry to entry, and the entries given in the order the search meets them, for duplicates to
// be told rightly.
EntryReport text_entry_fate(const SourceRecord& r, const TextEntry& e,
                            const std::vector<const SourceRecord*>& group, const RunValues& run,
                            std::array<std::string, km5::kSlotCount>& first_seen) {
  EntryReport out = entry_report(r, e);
  const bool outside = r.kind != SourceRecord::kFile;
  // An entry behind too many blanks is not matched to a slot at all, so its report keeps slot -1
  // whatever its keyword says.
  int slot = e.blank_limit ? -1 : slot_named(e.keyword);
  out.slot = slot;
  if (e.blank_limit) {
    out.fate = Fate::kUnusable;
    out.why = "more than 512 blanks stand before it: the search passes over it";
  } else if (slot < 0) {
    out.fate = Fate::kNotASlot;
    if (e.keyword.empty()) out.why = "the entry has no keyword";
    out.nearest = nearest_name(e.keyword, reachable_names());
    if (e.keyword.find('\n') != std::string::npos) {
      out.why = "a line ends in LF alone, which does not end an entry: lines must end in CR LF";
    }
  } else if (std::string why = not_allowed(r, slot); !why.empty()) {
    out.fate = Fate::kNotAllowed;
    out.why = why;
  } else if (!reaches(e, km5::slot_name(slot))) {
    out.fate = Fate::kUnusable;
    out.why = "the search never gets here: a CR LF pair in an earlier keyword ends the text";
  } else if (e.value == kNoValue) {
    out.fate = Fate::kUnusable;
    out.why = "\";\" right after the keyword: outside the variable such an entry is never found (write \"" +
              e.keyword + " ;\")";
  } else if (!first_seen[slot].empty()) {
    out.fate = Fate::kDuplicate;
    out.by = first_seen[slot];
    out.why = "the first entry for a keyword wins";
  } else {
    // Noted before the value is judged, so an entry whose value turns out to be of no use still
    // holds its keyword against later ones.
    first_seen[slot] = where(r, e.start);
    if (const StoredValue* v = stored_at(group, slot, e)) {
      fate_from_value(*v, entry_value(r, e), outside, run, out);
    } else {
      out.fate = Fate::kUnusable;
      out.why = "the search did not take it";
    }
  }
  return out;
}

}  // namespace km5tool
