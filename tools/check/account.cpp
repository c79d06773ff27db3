// km5 check's account: the fates' names and kinds, and the counting of what is told.
#include "tools/check/account.h"

namespace km5tool {

const char* fate_name(Fate f) {
  // The names are indexed by the enum's value, so they must stand in the order of Fate; a fate
  // added there needs its name at the same place here.
  static const char* const kNames[] = {"applied",     "overridden",   "not_a_slot",
                                       "unusable",    "cut",          "duplicate",
                                       "not_allowed", "not_searched", "other_id"};
  return kNames[static_cast<int>(f)];
}

bool passed_over(Fate f) {
  return f == Fate::kNotASlot || f == Fate::kUnusable || f == Fate::kCut || f == Fate::kDuplicate ||
         f == Fate::kNotAllowed;
}

bool not_needed(Fate f) { return f == Fate::kNotSearched || f == Fate::kOtherId; }

Teller::Teller(AccountSink& sink) : sink_(sink) {}

// Only the address of s is kept. It must outlive the telling of its entries, and source must be
// called before the first entry, which dereferences current_.
void Teller::source(const SourceReport& s) {
  ++summary_.sources;
  if (s.not_read) ++summary_.files_not_read;
  if (s.lf_only) ++summary_.files_passed_over;
  current_ = &s;
  sink_.source(s);
}

void Teller::entry(const EntryReport& e) {
  ++summary_.entries;
  if (e.fate == Fate::kApplied) ++summary_.applied;
  if (e.fate == Fate::kOverridden) ++summary_.overridden;
  if (passed_over(e.fate)) ++summary_.passed_over;
  if (not_needed(e.fate)) ++summary_.not_needed;
  // Counted beside the fate, not instead of it: a misread entry is in applied as well.
  if (e.misread) ++summary_.read_otherwise;
  sink_.entry(*current_, e);
}

int account_status(const Summary& m) {
  return m.passed_over + m.files_passed_over + m.files_not_read + m.read_otherwise > 0 ? 1 : 0;
}

}  // namespace km5tool
