// km5 check's account of the user log: which entry chose the configuration file, and why.
#include "tools/check/user_log.h"

#include <cstdlib>

#include "settings/search.h"
#include "tools/check/entries.h"
#include "tools/check/sources.h"
#include "tools/check/text_fates.h"

namespace km5tool {
namespace {

std::string id_words(const SourceRecord& r) {
  if (!r.user_id_seen) return {};
  if (r.user_variable.empty()) return "no user id: USERID is not set";
  if (!r.user_id.empty()) return "user id " + r.user_id + " (variable " + r.user_variable + ")";
  bool set = std::getenv(r.user_variable.c_str()) != nullptr;
  return "no user id: the variable " + r.user_variable +
         (set ? " holds only blanks" : " is not set");
}

const StoredValue* value_at(const SourceRecord& r, const TextEntry& e) {
  for (const StoredValue& v : r.values) {
    if (v.from.keyword_offset == e.start) return &v;
  }
  return nullptr;
}

// Why the DEFAULT entry was looked at.
std::string default_reason(const SourceRecord& r, bool user_entry_used) {
  if (r.user_id.empty()) return "no user id";
  if (!user_entry_used) return r.user_id + " has no entry";
  return "the file of " + r.user_id + "'s entry could not be opened";
}

struct LogWalk {
  const SourceRecord& r;
  const RunValues& run;
  km5brand::NameHints id_name;            // the id, as the one name a hint may give
  std::string other_id;                   // the words for another id's entry
  std::string user_first, default_first;  // where the first entry of each stands
};

// Whether the user's own entry chose a file (only the DEFAULT entry's words need to know).
bool user_entry_used(const SourceRecord& r) {
  bool used = false;
  if (r.user_id.empty()) return used;
  EntryReader reader(r.text, false);
  for (TextEntry e; !used && reader.next(e);)
    used = km5::keyword_matches(e.keyword, r.user_id) && value_at(r, e);
  return used;
}

// The fate of entry e into out, which is refilled (its texts keep their room).
void log_entry_fate(LogWalk& w, const TextEntry& e, EntryReport& out) {
  fill_entry(w.r, e, out);
  const std::string& id = w.r.user_id;
  bool user =
      !id.empty() && km5::keyword_matches(e.keyword, id) && e.value != kNoValue && reaches(e, id);
  bool is_default = !user && km5::keyword_matches(e.keyword, "DEFAULT") && e.value != kNoValue &&
                    reaches(e, "DEFAULT");
  std::string& first = user ? w.user_first : w.default_first;
  if (!user && !is_default) {
    out.fate = Fate::kOtherId;
    out.why = w.other_id;
    if (!id.empty() && !w.id_name.nearest(e.keyword).empty()) {
      out.why += ", though close to it";
    }
  } else if (!first.empty()) {
    out.fate = Fate::kDuplicate;
    out.by = first;
    out.why = "the first entry for an id wins";
  } else if (const StoredValue* v = (first = where(w.r, e.start), value_at(w.r, e))) {
    fate_from_value(*v, value_text(w.r, e), false, w.run, out);
    std::string note =
        user ? "chooses the configuration file of " + id
             : "the DEFAULT entry, used because " + default_reason(w.r, user_entry_used(w.r));
    out.why = out.why.empty() ? note : note + "; " + out.why;
  } else {
    out.fate = is_default ? Fate::kNotSearched : Fate::kUnusable;
    out.why =
        is_default ? id + "'s own entry chose a file that opened" : "the search did not take it";
  }
}

}  // namespace

void tell_user_log(const SourceRecord& r, const RunValues& run, Teller& teller) {
  SourceReport out;
  out.kind = "user_log";
  out.name = r.name;
  file_status(r, out);
  if (out.status == "missing" && run.shipped_unchanged(km5::LOGFILE)) {
    // Nobody named this file: a program that ships without a user log reads none.
    out.named = false;
    out.not_read = false;
    out.detail += ", the shipped LOGFILE, which nobody branded: no user log is read";
  }
  if (out.not_read || !out.named) {
    teller.source(out);
    return;
  }
  if (std::string ids = id_words(r); !ids.empty()) out.detail += "; " + ids;
  if (r.values.empty()) out.detail += "; no entry chose a configuration file";
  teller.source(out);
  LogWalk walk{r,
               run,
               km5brand::NameHints({std::string(km5::sought_keyword(r.user_id))}),
               r.user_id.empty() ? "no user id: only the DEFAULT entry is looked for"
                                 : "not the entry of " + r.user_id,
               {},
               {}};
  EntryReport fate;
  LineWalk lines(r.line_starts);
  EntryReader reader(r.text, false);
  for (TextEntry e; reader.next(e);) {
    e.line = lines.line_of(e.start);
    log_entry_fate(walk, e, fate);
    teller.entry(fate);
  }
}

}  // namespace km5tool
