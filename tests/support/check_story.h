// One story between km5 check and km5 query --explain: an observer that tells both listeners
// everything, a sink that keeps check's account as it is told (with its JSON document), and the
// comparison of that account with the source --explain names for each slot, its summary, status
// and JSON document. Shared by the suite and the fuzz target.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "settings/observer.h"
#include "tools/check/account.h"
#include "tools/check/json_printer.h"
#include "tools/check/record.h"
#include "tools/check/sources.h"
#include "tools/explain.h"

namespace check_story {

// Tells the recorder of km5 check and the explainer of --explain the same resolution.
class Tee : public km5::ResolveObserver {
 public:
  // Keeps references only, so both listeners must outlive the Tee. Every event goes to a first and
  // then to b.
  Tee(km5::ResolveObserver& a, km5::ResolveObserver& b) : a_(a), b_(b) {}
  void slot_set(int s, const km5::Source& f) override { a_.slot_set(s, f), b_.slot_set(s, f); }
  // True whatever the two listeners want themselves, so line reports are asked for even if neither
  // would ask alone.
  bool wants_lines() const override { return true; }
  // One interested listener is enough, and value_refused then reaches both, including the one that
  // did not ask.
  bool wants_refusals() const override { return a_.wants_refusals() || b_.wants_refusals(); }
  void file_tried(const km5::FileReport& f) override { a_.file_tried(f), b_.file_tried(f); }
  void user_id(std::string_view v, std::string_view id) override { a_.user_id(v, id), b_.user_id(v, id); }
  void variable_read(std::string_view n, std::string_view v) override {
    a_.variable_read(n, v), b_.variable_read(n, v);
  }
  void argument_read(int i, std::string_view t) override { a_.argument_read(i, t), b_.argument_read(i, t); }
  void value_stored(int s, const km5::Source& f, km5::Stored w) override {
    a_.value_stored(s, f, w), b_.value_stored(s, f, w);
  }
  void value_refused(int s, const km5::Source& f, km5::Refusal w) override {
    a_.value_refused(s, f, w), b_.value_refused(s, f, w);
  }

 private:
  km5::ResolveObserver& a_;
  km5::ResolveObserver& b_;
};

// Whether e of source s is where --explain's source for a slot (cfg:FILE:LINE, ...) points.
inline bool points_at(const std::string& source, const km5tool::SourceReport& s,
                      const km5tool::EntryReport& e) {
  // Must come first: "branded" has no colon, and taking the rest after the kind would start beyond
  // the end of the string and throw. Any other source passed in needs a colon.
  if (source == "branded") return s.kind == "branded";
  std::string kind = source.substr(0, source.find(':')), rest = source.substr(kind.size() + 1);
  if (kind == "env") return s.kind == "variable" && s.name == rest;
  if (kind == "arg") return s.kind == "argument" && std::to_string(s.number) == rest;
  // Splits at the last colon, because a file name may hold colons itself: "cfg:C:/A.CFG:12" gives
  // the kind cfg, the name "C:/A.CFG" and the line "12".
  std::string name = rest.substr(0, rest.rfind(':')), line = rest.substr(rest.rfind(':') + 1);
  // A kind other than cfg that gets this far is taken as a user log.
  return s.kind == (kind == "cfg" ? "config" : "user_log") && s.name == name &&
         std::to_string(e.line) == line;
}

// check's account as it was told: every source with its entries (their texts copied), the
// summary, and the JSON document the same telling gave.
struct Told {
  std::vector<km5tool::SourceReport> sources;
  km5tool::Summary summary;
  std::string json;
  std::deque<std::string> texts;  // the entries' texts, which never move
  int status() const { return km5tool::account_status(summary); }
};

// Keeps what it hears in a Told, and passes it on to the JSON printer.
class Keeper : public km5tool::AccountSink {
 public:
  explicit Keeper(Told& told) : told_(told), json_(told.json) {}
  void begin(const std::string& block) override { json_.begin(block); }
  void source(const km5tool::SourceReport& s) override {
    told_.sources.push_back(s);
    json_.source(s);
  }
  void entry(const km5tool::SourceReport& s, const km5tool::EntryReport& e) override {
    km5tool::EntryReport kept = e;
    kept.text = told_.texts.emplace_back(e.text);
    told_.sources.back().entries.push_back(kept);
    json_.entry(s, e);
  }
  void end(const km5tool::Summary& m) override {
    told_.summary = m;
    json_.end(m);
  }

 private:
  Told& told_;
  km5tool::JsonPrinter json_;
};

inline Told told(const km5tool::Branded& branded, const std::vector<km5tool::SourceRecord>& records,
                 const std::vector<std::string>& args) {
  Told out;
  Keeper keeper(out);
  km5tool::tell_account("prog", branded, records, args, keeper);
  return out;
}

// "" when check's account tells what --explain heard; otherwise the first difference.
inline std::string disagreement(const Told& report, const km5tool::Explainer& explain) {
  using km5tool::Fate;
  for (int slot = 0; slot < static_cast<int>(km5::kSlotCount); ++slot) {
    const std::string& source = explain.source(slot);
    int lasts = 0, pointed = 0;
    for (const auto& s : report.sources) {
      for (const auto& e : s.entries) {
        if (e.slot != slot || !e.last) continue;
        ++lasts;
        if (points_at(source, s, e)) ++pointed;
      }
    }
    bool unset_branded = source == "branded" && lasts == 0;
    if (!unset_branded && (lasts != 1 || pointed != 1)) {
      return "slot " + std::to_string(slot + 1) + ": --explain names " + source + ", check shows " +
             std::to_string(lasts) + " last entries, " + std::to_string(pointed) + " there";
    }
  }
  km5tool::Summary counted;
  for (const auto& s : report.sources) {
    ++counted.sources;
    counted.files_not_read += s.not_read ? 1 : 0;
    counted.files_passed_over += s.lf_only ? 1 : 0;
    for (const auto& e : s.entries) {
      ++counted.entries;
      counted.applied += e.fate == Fate::kApplied;
      counted.overridden += e.fate == Fate::kOverridden;
      counted.passed_over += km5tool::passed_over(e.fate);
      counted.not_needed += km5tool::not_needed(e.fate);
      counted.read_otherwise += e.misread;
      // What the slot holds came from its last entry, whatever the host makes of it.
      if (e.last && e.fate != Fate::kApplied && e.fate != Fate::kCut) {
        return "an entry that set the slot last is called " + std::string(km5tool::fate_name(e.fate)) + ": " + std::string(e.text);
      }
      if (e.why == "the search did not take it") return "an entry the search should have taken: " + std::string(e.text);
      if (e.fate == Fate::kOverridden && s.kind == "user_log" && e.by == "user log " + s.name + " line " + std::to_string(e.line)) {
        return "an entry overridden by itself: " + std::string(e.text);
      }
    }
  }
  const km5tool::Summary& m = report.summary;
  if (m.sources != counted.sources || m.entries != counted.entries ||
      m.applied != counted.applied || m.overridden != counted.overridden ||
      m.passed_over != counted.passed_over || m.not_needed != counted.not_needed ||
      m.files_passed_over != counted.files_passed_over ||
      m.files_not_read != counted.files_not_read || m.read_otherwise != counted.read_otherwise) {
    return "the summary does not count the entries";
  }
  if (m.entries != m.applied + m.overridden + m.passed_over + m.not_needed) {
    return "the summary's entry counts do not add up";
  }
  if (report.status() !=
      (m.passed_over + m.files_passed_over + m.files_not_read + m.read_otherwise > 0 ? 1 : 0)) {
    return "wrong status";
  }
  const std::string& json = report.json;
  const std::string summary = "\"summary\": {\"sources\": " + std::to_string(m.sources) +
                              ", \"entries\": " + std::to_string(m.entries) +
                              ", \"applied\": " + std::to_string(m.applied) +
                              ", \"overridden\": " + std::to_string(m.overridden) +
                              ", \"passed_over\": " + std::to_string(m.passed_over) +
                              ", \"not_needed\": " + std::to_string(m.not_needed) +
                              ", \"files_passed_over\": " + std::to_string(m.files_passed_over) +
                              ", \"files_not_read\": " + std::to_string(m.files_not_read) +
                              ", \"read_otherwise\": " + std::to_string(m.read_otherwise) +
                              "}, \"status\": " + std::to_string(report.status()) + "}";
  if (json.find(summary) == std::string::npos) return "the JSON document tells another summary";
  return {};
}

}  // namespace check_story
