// The fates of a settings text's entries for km5 check.
#include "tools/check/text_fates.h"

#include <algorithm>

#include "settings/query.h"
#include "settings/refblock.h"
#include "settings/search.h"

namespace km5tool {

namespace {

// The words for a refusal the resolution reported.
std::string refusal_words(km5::Refusal why, int slot) {
  switch (why) {
    case km5::Refusal::kBrandingOnly: return "only branding sets " + *km5::short_name(slot);
    case km5::Refusal::kNotFromFiles:
      return "a configuration file never sets " + *km5::short_name(slot);
    case km5::Refusal::kFirstFileOnly:
      return "only the configuration file named by the branded CFGFILE sets " +
             *km5::short_name(slot);
    case km5::Refusal::kNotFromOutside:
      return "the variable and the arguments never set " + *km5::short_name(slot);
    case km5::Refusal::kNone: break;
  }
  return {};
}

// The slots whose stored names the keyword matches, by the search's rule, a bit each.
std::uint32_t slots_named(std::string_view keyword, const RunValues& run) {
  std::uint32_t slots = 0;
  for (std::uint32_t left = run.sought_of_length(keyword.size()); left != 0; left &= left - 1) {
    const int i = __builtin_ctz(left);
    if (km5::keyword_matches(keyword, run.sought(i))) slots |= std::uint32_t{1} << i;
  }
  return slots;
}

// The entry's value as the search gives it, to the end of the text.
std::string_view entry_value(const SourceRecord& r, const TextEntry& e) {
  if (e.value == kNoValue || e.value >= r.text.size()) return {};
  return std::string_view(r.text).substr(e.value);
}

// Where, in the group, the resolution took an entry for slot, as "line 3" or "argument 2
// position 1"; "" when it took none.
std::string taken_where(const std::vector<const SourceRecord*>& group, int slot);

}  // namespace

std::string_view value_text(const SourceRecord& r, const TextEntry& e) { return entry_value(r, e); }

namespace {

std::string taken_where(const std::vector<const SourceRecord*>& group, int slot) {
  for (const SourceRecord* r : group) {
    for (const StoredValue& v : r->values) {
      if (v.slot == slot) return where(*r, v.from.keyword_offset);
    }
    for (const RefusedValue& v : r->refused) {
      if (v.slot == slot) return where(*r, v.from.keyword_offset);
    }
  }
  return {};
}

// Why the resolution took no entry of slot from e, which names it.
void not_taken(const TextEntry& e, int slot, const std::vector<const SourceRecord*>& group,
               EntryReport& out) {
  out.fate = Fate::kUnusable;
  if (!reaches(e, km5::slot_name(slot))) {
    out.why = "the search never gets here: a CR LF pair in an earlier keyword ends the text";
  } else if (e.value == kNoValue) {
    out.why =
        "\";\" right after the keyword: outside the variable such an entry is never found (write "
        "\"" +
        std::string(e.keyword) + " ;\")";
  } else if (std::string first = taken_where(group, slot); !first.empty()) {
    out.fate = Fate::kDuplicate;
    out.by = first;
    out.why = "the first entry for a keyword wins";
  } else {
    out.why = "the search did not take it";
  }
}

}  // namespace

std::string where(const SourceRecord& r, std::size_t offset) {
  if (r.kind == SourceRecord::kFile)
    return "line " + std::to_string(km5::line_at(r.line_starts, offset));
  std::string at = "position " + std::to_string(offset + 1);
  return r.kind == SourceRecord::kArgument ? "argument " + std::to_string(r.index) + " " + at : at;
}

void fill_entry(const SourceRecord& r, const TextEntry& e, EntryReport& out) {
  out.keyword = e.keyword;
  // A file's prepared text ends in " ;" beyond its bytes.
  std::size_t start = std::min(e.start, r.raw.size()), end = std::min(e.end, r.raw.size());
  out.text = std::string_view(r.raw).substr(start, end > start ? end - start : 0);
  out.line = 0;
  out.position = 0;
  if (r.kind == SourceRecord::kFile) {
    out.line = e.line > 0 ? e.line : km5::line_at(r.line_starts, e.start);
  } else {
    out.position = static_cast<int>(e.start) + 1;
  }
  out.fate = Fate::kApplied;
  out.slot = -1;
  out.by.clear();
  out.kept.clear();
  out.why.clear();
  out.nearest.clear();
  out.last = false;
  out.misread = false;
}

void text_entry_fates(const SourceRecord& r, const TextEntry& e,
                      const std::vector<const SourceRecord*>& group, const RunValues& run,
                      EntryFates& out) {
  out.clear();
  fill_entry(r, e, out.base());
  if (e.blank_limit) {
    EntryReport& o = out.only();
    o.fate = Fate::kUnusable;
    o.why = "more than 512 blanks stand before it: the search passes over it";
    return;
  }
  // What the resolution took from this entry, slot by slot.
  const bool outside = r.kind != SourceRecord::kFile;
  for (const StoredValue& v : r.values) {
    if (v.from.keyword_offset != e.start) continue;
    bool again = false;  // the same entry stored twice into one slot counts once
    for (const EntryReport& f : out) again = again || f.slot == v.slot;
    if (again) continue;
    fate_from_value(v, entry_value(r, e), outside, run, out.add());
  }
  for (const RefusedValue& v : r.refused) {
    if (v.from.keyword_offset != e.start) continue;
    EntryReport& o = out.add();
    o.slot = v.slot;
    o.fate = Fate::kNotAllowed;
    o.why = refusal_words(v.why, v.slot);
  }
  if (out.size() > 0) {
    std::sort(out.begin(), out.end(),
              [](const EntryReport& a, const EntryReport& b) { return a.slot < b.slot; });
    return;
  }
  const std::uint32_t slots = slots_named(e.keyword, run);
  if (slots == 0) {
    EntryReport& o = out.only();
    o.fate = Fate::kNotASlot;
    if (e.keyword.empty()) o.why = "the entry has no keyword";
    o.nearest = run.hints().nearest(e.keyword);
    if (std::find(e.keyword.begin(), e.keyword.end(), '\n') != e.keyword.end()) {
      o.why = "a line ends in LF alone, which does not end an entry: lines must end in CR LF";
    }
    return;
  }
  for (std::uint32_t left = slots; left != 0; left &= left - 1) {
    EntryReport& o = out.add();
    o.slot = __builtin_ctz(left);
    not_taken(e, o.slot, group, o);
  }
}

}  // namespace km5tool
