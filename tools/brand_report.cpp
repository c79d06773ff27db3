// The brand of one file for km5, and its words.
#include "tools/brand_report.h"

#include <algorithm>
#include <cstdio>

#include "brander/causes.h"
#include "brander/pairs.h"
#include "settings/slots.h"
#include "tools/check_entries.h"
#include "tools/commands.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr int kSoftware = 70;  // EX_SOFTWARE: km5 itself failed

km5brand::Request request_for(const std::string& file, const BrandRun& run,
                              const std::vector<km5brand::Pair>& pairs) {
  km5brand::Request r;
  r.file = file;
  r.pairs = pairs;
  r.identifier = run.id;
  r.stored_identifier = !run.have_id;
  r.keep_times = !run.touch;
  r.add_keywords = run.add;
  r.dry_run = run.dry_run;
  r.output = run.output;
  return r;
}

// The names a keyword of this block could have meant: its slots' and user keywords'.
std::vector<std::string> names_in(const km5brand::StoredBlock& block) {
  std::vector<std::string> names;
  for (const SlotView& v : slot_views(block)) {
    if (!v.name.empty()) names.push_back(v.name);
  }
  return names;
}

// A keyword that names nothing in the file: the nearest name, and how to add it after all.
std::string unknown_keyword_advice(const km5brand::Result& r, const WrittenPair& p) {
  std::string advice;
  if (r.before) {
    std::string nearest = nearest_name(km5brand::plain_text(p.pair.keyword), names_in(*r.before));
    if (!nearest.empty()) advice += " (nearest: " + escaped(nearest) + ")";
  }
  advice += "; nothing was written";
  if (!p.pair.unset) advice += "; give --new to add it as a user keyword";
  return advice;
}

// The brander's cause, with the failed pair shown as it was written and km5's advice added.
std::string failure_message(const km5brand::Result& r, const BrandRun& run) {
  std::string message = escaped(r.cause);
  if (r.pair > 0 && static_cast<std::size_t>(r.pair) <= run.pairs.size()) {
    const WrittenPair& p = run.pairs[static_cast<std::size_t>(r.pair) - 1];
    const std::string as_given = escaped("pair " + std::to_string(r.pair) + " '" +
                                         p.pair.keyword + "=" + p.pair.value + "': ");
    if (!p.pair.unset && message.rfind(as_given, 0) == 0) {
      message = "pair " + std::to_string(r.pair) + " '" + escaped(p.written) + "': " +
                message.substr(as_given.size());
    }
    if (r.names_no_slot) message += unknown_keyword_advice(r, p);
  }
  if (r.file.fault == host::FileResult::Fault::kTimesNotOwner) message += " (--touch)";
  if (r.code == km5brand::Code::kWrongIdentifier) {
    message += "; give the stored one with --id (see km5 show)";
    if (run.have_id) message += ", or leave --id out";
  }
  return message;
}

struct Change {
  int number;
  std::string name, from, to;
  const char* note;
};

// A user keyword's place and shown value, by its name.
struct Keyword {
  int number;
  std::string name, shown;
};

std::vector<Keyword> keywords_of(const std::vector<SlotView>& views) {
  std::vector<Keyword> out;
  for (const SlotView& v : views) {
    if (v.number > km5::UDK1 && !v.name.empty()) out.push_back({v.number, v.name, shown_value(v)});
  }
  return out;
}

const Keyword* find_keyword(const std::vector<Keyword>& list, const std::string& name) {
  for (const Keyword& k : list) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// What changed, slot by slot; user keywords by name, since taking one out moves the later ones.
std::vector<Change> changes_of(const km5brand::StoredBlock& before,
                               const km5brand::StoredBlock& after) {
  std::vector<Change> changes;
  const auto o = slot_views(before), n = slot_views(after);
  for (std::size_t i = 0; i < n.size() && i < o.size(); ++i) {
    const bool keyword = km5::kSlots[i].user_keyword;
    if (keyword && i != km5::UDK1) continue;
    if (o[i].name == n[i].name && shown_value(o[i]) == shown_value(n[i])) continue;
    changes.push_back({n[i].number, escaped(n[i].name), shown_value(o[i]), shown_value(n[i]), ""});
  }
  const auto old_keywords = keywords_of(o), new_keywords = keywords_of(n);
  for (const Keyword& k : old_keywords) {
    const Keyword* now = find_keyword(new_keywords, k.name);
    if (!now) {
      changes.push_back({k.number, escaped(k.name), k.shown, "not set", "  (user keyword removed)"});
    } else if (now->shown != k.shown) {
      changes.push_back({now->number, escaped(k.name), k.shown, now->shown, ""});
    }
  }
  for (const Keyword& k : new_keywords) {
    if (find_keyword(old_keywords, k.name)) continue;
    changes.push_back({k.number, escaped(k.name), "not set", k.shown, "  (new user keyword)"});
  }
  return changes;
}

std::string head_of(const std::string& file, const BrandRun& run, bool changed) {
  const std::string f = escaped(km5brand::causes::shown(file));
  if (!run.output.empty()) {
    const std::string copy = escaped(run.output) + ": " +
                             (run.dry_run ? "would be a branded copy of " : "branded copy of ") + f;
    return changed ? copy : copy + ", no slot changed";
  }
  if (changed) return f + (run.dry_run ? ": would be branded" : ": branded");
  return f + (run.dry_run ? ": no slot would change" : ": no slot changed");
}

std::string report(const std::string& file, const BrandRun& run,
                   const std::vector<Change>& changes, bool in_list) {
  std::string text = head_of(file, run, !changes.empty());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    if (in_list) {
      text += (i == 0 ? ": " : ", ") + c.name + " " + c.from + " -> " + c.to;
      continue;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%3d  %-10s  ", c.number, c.name.c_str());
    text += "\n" + std::string(line) + c.from + " -> " + c.to + c.note;
  }
  return text + "\n";
}

}  // namespace

Outcome brand_one(const std::string& file, const BrandRun& run, bool in_list) {
  std::vector<km5brand::Pair> pairs;
  for (const WrittenPair& p : run.pairs) pairs.push_back(p.pair);
  km5brand::Result r = km5brand::brand(request_for(file, run, pairs));
  Outcome o;
  if (!r.ok()) {
    const int code = r.value();
    o.status = code < 0 ? -code : code;
    o.err = "km5: " + (in_list ? escaped(file) + ": " : "") + failure_message(r, run) +
            " (code " + std::to_string(code) + ")\n";
    return o;
  }
  const std::vector<Change> changes = changes_of(*r.before, *r.after);
  o.tag = changes.empty() ? kUnchanged : kBranded;
  o.out = report(file, run, changes, in_list);
  if (!r.note.empty()) o.out += "note: " + escaped(r.note) + "\n";
  return o;
}

Outcome lost_outcome(const std::string& file) {
  Outcome o;
  o.status = kSoftware;
  o.err = "km5: " + escaped(file) + ": the process branding it ended without a result; see km5 "
          "show " + escaped(file) + " for what it holds\n";
  return o;
}

void Tally::count(const Outcome& o) {
  ++files;
  if (o.status != 0) {
    ++failed;
  } else if (o.tag == kUnchanged) {
    ++unchanged;
  } else {
    ++branded;
  }
  worst = std::max(worst, o.status);
}

std::string Tally::summary(bool dry_run) const {
  return "summary: " + std::to_string(files) + (files == 1 ? " file: " : " files: ") +
         std::to_string(branded) + (dry_run ? " would be branded, " : " branded, ") +
         std::to_string(unchanged) + " unchanged, " + std::to_string(failed) + " failed" +
         (dry_run ? " (dry run: nothing was written)" : "");
}

}  // namespace km5tool
