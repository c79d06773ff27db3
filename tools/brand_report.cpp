// The brand of one file for km5, and its words.
#include "tools/brand_report.h"

#include <algorithm>
#include <cstdio>

#include "brander/causes.h"
#include "brander/nearest.h"
#include "brander/pairs.h"
#include "tools/brand_changes.h"
#include "tools/commands.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr int kSoftware = 70;  // EX_SOFTWARE: km5 itself failed

// Two flags turn round on the way: without an id on the command line the request asks for the
// stored one, and the file's times are kept unless touch is set. have_id, not an empty id, tells
// whether one was given.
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
  // Free entries are left out, so an empty name can't be offered as the nearest one.
  std::vector<std::string> names;
  for (const SlotView& v : slot_views(block)) {
    if (!v.name.empty()) names.push_back(v.name);
  }
  return names;
}

// A keyword that names nothing in the file: the nearest name, and how to add it after all.
std::string unknown_keyword_advice(const km5brand::Result& r, const WrittenPair& p) {
  std::string advice;
  // A result may carry no block from before the brand; the advice then goes without a nearest name
  // and keeps the rest.
  if (r.before) {
    std::string nearest =
        km5brand::nearest_name(km5brand::plain_text(p.pair.keyword), names_in(*r.before));
    if (!nearest.empty()) advice += " (nearest: " + escaped(nearest) + ")";
  }
  advice += "; nothing was written";
  // Unsetting a keyword that isn't there has nothing to add, so --new is offered only for a pair
  // that gives a value.
  if (!p.pair.unset) advice += "; give --new to add it as a user keyword";
  return advice;
}

}  // namespace

std::string pair_head(std::size_t number, const WrittenPair& p) {
  const std::string shown =
      p.pair.unset ? "(unset '" + escaped(p.written) + "')" : "'" + escaped(p.written) + "'";
  return "pair " + std::to_string(number) + " " + shown + ": ";
}

namespace {

// The brander's cause, with the failed pair shown as it was written and km5's advice added.
std::string failure_message(const km5brand::Result& r, const BrandRun& run) {
  // The general cause is the fallback: it is replaced only where a pair that gives a value failed
  // with a cause of its own. The advice on names, times and the identifier is appended to
  // whichever text was chosen.
  std::string message = escaped(r.cause);
  // r.pair counts from 1, and 0 or less means that no pair is to blame, so pair 2 is run.pairs[1].
  // The upper bound keeps the index inside the list.
  if (r.pair > 0 && static_cast<std::size_t>(r.pair) <= run.pairs.size()) {
    const WrittenPair& p = run.pairs[static_cast<std::size_t>(r.pair) - 1];
    if (!p.pair.unset && !r.pair_cause.empty()) {
      message = pair_head(static_cast<std::size_t>(r.pair), p) + escaped(r.pair_cause);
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

// With an output file the copy is named first and the source after it, since the copy is what the
// run makes; otherwise the file itself is the subject. A dry run words both forms as what would
// happen.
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

// Told once where a user keyword moved: KM5VALUE and KM5NAME take slot numbers.
constexpr const char* kMovedUp = "user keywords moved up a slot";
constexpr const char* kReadByNumber = "; a program that reads them by number sees others";

// The slot's line of the report: number, name, the change and its notes.
std::string slot_line(const SlotChange& c) {
  // Any int fits: at most 11 characters, two spaces and the ending zero make 14 of the 16.
  char head[16];
  std::snprintf(head, sizeof head, "%3d  ", c.number);
  std::string name = c.name;
  // Only a short name is resized, as resize would cut a longer one to 10 characters.
  if (name.size() < 10) name.resize(10, ' ');
  return head + name + "  " + c.from + " -> " + c.to + (c.notes.empty() ? "" : "  (" + c.notes + ")");
}

// In a list everything stays on one line, as in "a: branded: F 1 -> 2, G 3 -> 4", and the slots'
// notes are dropped. Alone, each slot has its own line with notes, and the note on moved keywords
// adds what the move means for programs that read by number.
std::string report(const std::string& file, const BrandRun& run, const BlockChanges& changes,
                   bool in_list) {
  std::string text = head_of(file, run, !changes.slots.empty());
  for (std::size_t i = 0; i < changes.slots.size(); ++i) {
    const SlotChange& c = changes.slots[i];
    text += in_list ? (i == 0 ? ": " : ", ") + c.name + " " + c.from + " -> " + c.to
                    : "\n" + slot_line(c);
  }
  if (changes.moved) {
    text += in_list ? std::string(" (") + kMovedUp + ")"
                    : std::string("\nnote: the ") + kMovedUp + kReadByNumber;
  }
  return text + "\n";
}

}  // namespace

Outcome brand_one(const std::string& file, const BrandRun& run, bool in_list) {
  // The pairs keep the order of run.pairs, because failure_message uses the pair number in the
  // result to find the text the user wrote.
  std::vector<km5brand::Pair> pairs;
  for (const WrittenPair& p : run.pairs) pairs.push_back(p.pair);
  km5brand::Result r = km5brand::brand(request_for(file, run, pairs));
  Outcome o;
  if (!r.ok()) {
    const int code = r.value();
    // An exit status can't be negative, so the sign is dropped: code -5 gives status 5, while the
    // message still prints -5.
    o.status = code < 0 ? -code : code;
    o.err = "km5: " + (in_list ? escaped(file) + ": " : "") + failure_message(r, run) +
            " (code " + std::to_string(code) + ")\n";
    return o;
  }
  // Both blocks are read without a test, so the brander has to supply them with every success, a
  // dry run included.
  const BlockChanges changes = changes_between(*r.before, *r.after);
  o.tag = changes.slots.empty() ? kUnchanged : kBranded;
  o.out = report(file, run, changes, in_list);
  if (!r.note.empty()) o.out += "note: " + escaped(r.note) + "\n";
  // A warning goes to the error text but leaves the status and the tag as they are.
  if (!r.warning.empty()) o.err += "km5: warning: " + escaped(r.warning) + "\n";
  return o;
}

// The worker may have ended before or after writing, so the message makes no claim about the file
// and sends the user to km5 show.
Outcome lost_outcome(const std::string& file) {
  Outcome o;
  o.status = kSoftware;
  o.err = "km5: " + escaped(file) + ": the process branding it ended without a result; see km5 "
          "show " + escaped(file) + " for what it holds\n";
  return o;
}

// The status is tested before the tag, so a failure counts as failed whatever its tag. Each
// outcome lands in exactly one of the three counts, which therefore add up to files.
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
