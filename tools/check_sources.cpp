// km5 check's account, source by source: the branded values, each file with what became of it,
// the user log's choice, the variable and the arguments, in the order the resolution met them.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/refblock.h"
#include "tools/check_entries.h"
#include "tools/check_fates.h"
#include "tools/check_parts.h"
#include "tools/check_report.h"
#include "tools/passed_over.h"

namespace km5tool {
namespace {

// Lines that end in LF alone, with no CR LF pair anywhere: a file written on Linux.
bool lf_only(const std::string& raw) {
  // "a\nb\n" gives true and "a\r\nb\n" false: a single CR LF pair is enough, and so is a text with
  // no line end.
  return raw.find('\n') != std::string::npos && raw.find("\r\n") == std::string::npos;
}

const char* role_name(km5::FileRole role) {
  switch (role) {
    case km5::FileRole::kFirstConfig: return "first";
    case km5::FileRole::kUserConfig: return "user";
    case km5::FileRole::kDefaultConfig: return "default";
    case km5::FileRole::kVariableConfig: return "variable";
    case km5::FileRole::kArgumentConfig: return "argument";
    default: return "user_log";
  }
}

std::string role_words(km5::FileRole role) {
  switch (role) {
    case km5::FileRole::kFirstConfig: return "named by the branded CFGFILE";
    case km5::FileRole::kUserConfig: return "chosen by the user's entry in the user log";
    case km5::FileRole::kDefaultConfig: return "chosen by the user log's DEFAULT entry";
    case km5::FileRole::kVariableConfig: return "named by CFGFILE in the variable";
    case km5::FileRole::kArgumentConfig: return "named by a //CFGFILE argument";
    default: return "named by LOGFILE";
  }
}

// Why a file could not be opened: the rule that passed it over, or the error the file layer gave
// (it refuses a directory with EISDIR and every other file that is not regular, FIFO, device or
// socket, with ENXIO).
void not_opened(const SourceRecord& r, SourceReport& out) {
  // The rule is asked first, so a file that was passed over is told in the rule's words whatever
  // error holds.
  if (r.passed) {
    out.status = "passed_over";
    out.detail = passed_over_words(r.passed);
  } else if (r.error == EISDIR) {
    out.status = "not_regular";
    out.detail = "a directory, not a file";
  } else if (r.error == ENXIO) {
    out.status = "not_regular";
    out.detail = "not a regular file";
  } else if (r.error == ENOENT || r.error == ENOTDIR) {
    out.status = "missing";
    out.detail = "missing";
  } else {
    out.status = "cannot_open";
    out.detail = std::string("cannot be opened: ") + std::strerror(r.error);
  }
}

SourceReport config_source(const SourceRecord& r) {
  SourceReport out;
  out.kind = "config";
  out.role = role_name(r.role);
  out.name = r.name;
  // file_status must run first: it writes detail, and the next step puts the role's words before
  // it, as in "named by the branded CFGFILE: read, 3 lines".
  file_status(r, out);
  out.detail = role_words(r.role) + ": " + out.detail;
  return out;
}

SourceReport variable_source(const SourceRecord& r) {
  SourceReport out;
  out.kind = "variable";
  out.name = r.name;
  if (r.name.empty()) {
    out.status = "not_set";
    out.detail = "EVAR is not set";
    return out;
  }
  // The environment is asked now, after the run, and only to tell a variable that is set but empty
  // from one that is not set; the text itself is the recorded one.
  out.status = std::getenv(r.name.c_str()) ? (r.text.empty() ? "empty" : "read") : "not_set";
  out.detail = out.status == "read" ? "named by EVAR" : out.status == "empty" ? "empty" : "not set";
  return out;
}

// The entries of a text, each told as soon as it is judged. group holds the records searched
// together with r (all the arguments; r alone otherwise).
void tell_text_entries(const SourceRecord& r, const std::vector<const SourceRecord*>& group,
                       bool environment_mode, const RunValues& run, Teller& teller) {
  EntryFates fates;
  LineWalk lines(r.line_starts);
  const bool file = r.kind == SourceRecord::kFile;
  EntryReader reader(r.text, environment_mode);
  // One entry is read, judged and told before the next, so a long text is not held as a list of
  // reports. An entry may give several reports, and each is told.
  for (TextEntry e; reader.next(e);) {
    if (file) e.line = lines.line_of(e.start);
    text_entry_fates(r, e, group, run, fates);
    for (const EntryReport& f : fates) teller.entry(f);
  }
}

// The "//" arguments are searched as one group: the first argument that holds a keyword wins.
void tell_arguments(const std::vector<const SourceRecord*>& group, const RunValues& run,
                    const std::vector<std::string>& args, Teller& teller) {
  // g walks the group beside the command line, so the group must ascend by index. With arguments
  // "x" and "//A" and one record of index 2, a = 1 finds no match and is told as no settings
  // argument, and a = 2 takes the record.
  std::size_t g = 0;
  for (std::size_t a = 1; a < args.size(); ++a) {
    SourceReport s;
    s.kind = "argument";
    s.number = static_cast<int>(a);
    s.name = args[a];
    if (g < group.size() && group[g]->index == static_cast<int>(a)) {
      s.status = "read";
      s.detail = "read";
      teller.source(s);
      // The whole group goes with each argument, because the value stored for a keyword may have
      // come from another one of them.
      tell_text_entries(*group[g++], group, false, run, teller);
    } else {
      s.status = "not_settings";
      s.detail = "not a settings argument: only those that begin with \"//\" are";
      teller.source(s);
    }
  }
}

}  // namespace

void tell_user_log(const SourceRecord& r, const RunValues& run, Teller& teller);

void file_status(const SourceRecord& r, SourceReport& out) {
  using km5::FileOutcome;
  // Every outcome but kRead counts in files_not_read, which alone makes the exit status 1.
  out.not_read = r.outcome != FileOutcome::kRead;
  switch (r.outcome) {
    case FileOutcome::kRead:
      out.status = "read";
      out.lines = r.lines;
      out.detail = "read, " + std::to_string(r.lines) + (r.lines == 1 ? " line" : " lines");
      if (lf_only(r.raw)) {
        out.lf_only = true;
        // The text is split once more just to count its entries, and only for such a file.
        std::size_t n = split_entries(r.text, false).size();
        out.detail += " ending in LF alone, which ends no line for the resolution: it reads " +
                      std::to_string(n) + (n == 1 ? " entry" : " entries") +
                      "; give the lines CR LF ends (unix2dos " + r.name + ", or sed -i 's/$/\\r/' " +
                      r.name + ")";
      }
      return;
    case FileOutcome::kNoName:
      out.status = "no_name";
      out.detail = "no file name";
      return;
    case FileOutcome::kNotOpened: not_opened(r, out); return;
    case FileOutcome::kUnreadable:
      out.status = "unreadable";
      // With no error number kept, EIO stands in, so the message does not speak of success.
      out.detail = std::string("cannot be read: ") + std::strerror(r.error ? r.error : EIO);
      return;
    case FileOutcome::kTooLarge:
      out.status = "too_large";
      out.detail = std::to_string(r.size) + " bytes, over the 65,504 that are read: refused whole";
      return;
    case FileOutcome::kNoMemory:
      out.status = "no_memory";
      out.detail = "memory for its text could not be had";
      return;
  }
}

void tell_branded(const Branded& branded, const RunValues& run, std::vector<std::string>& owned,
                  Teller& teller);

Teller::Teller(AccountSink& sink) : sink_(sink) {}

void Teller::source(const SourceReport& s) {
  ++summary_.sources;
  if (s.not_read) ++summary_.files_not_read;
  // Such a file was read, so it is not in files_not_read, and its entries are still counted one by
  // one.
  if (s.lf_only) ++summary_.files_passed_over;
  // Only the address is kept: s must live until the last of its entries has been told.
  current_ = &s;
  sink_.source(s);
}

// Summary promises that entries is the sum of the four counts below, so a new fate must meet
// exactly one of these tests. source must have been called before, as current_ goes to the sink
// with the entry.
void Teller::entry(const EntryReport& e) {
  ++summary_.entries;
  if (e.fate == Fate::kApplied) ++summary_.applied;
  if (e.fate == Fate::kOverridden) ++summary_.overridden;
  if (passed_over(e.fate)) ++summary_.passed_over;
  if (not_needed(e.fate)) ++summary_.not_needed;
  sink_.entry(*current_, e);
}

// Applied, overridden and not needed entries leave the status at 0; a single file not read makes
// it 1.
int account_status(const Summary& m) {
  return m.passed_over + m.files_passed_over + m.files_not_read > 0 ? 1 : 0;
}

int Report::status() const { return account_status(summary); }

namespace {

// not_read stays false: a source that nobody named is no failure and leaves the exit status alone.
SourceReport absent(const char* kind, const char* detail) {
  SourceReport s;
  s.kind = kind;
  s.status = "not_set";
  s.detail = detail;
  return s;
}

// Keeps the account whole, as a Report; a part keeps its sources in a report of its own.
class Keeper : public AccountSink {
 public:
  explicit Keeper(Report& r) : r_(r) {}
  // A part's r_ refers to its own own_, so a Keeper made this way must stay where it is; part
  // hands it out behind a pointer.
  Keeper() : r_(own_) {}
  void begin(const std::string& block) override { r_.block = block; }
  void source(const SourceReport& s) override { r_.sources.push_back(s); }
  // Goes to the source heard last, so at least one source must have come before.
  void entry(const SourceReport&, const EntryReport& e) override { r_.sources.back().entries.push_back(e); }
  void end(const Summary& m) override { r_.summary = m; }
  std::unique_ptr<AccountSink> part() override { return std::make_unique<Keeper>(); }
  // The cast holds only for a sink made by part. The sources are moved out with their entries, so
  // a part is joined once. Its counts are not taken here: Teller::join adds them.
  void join(AccountSink& part) override {
    for (SourceReport& s : static_cast<Keeper&>(part).r_.sources) r_.sources.push_back(std::move(s));
  }

 private:
  Report own_;
  Report& r_;
};

// The sources of the records after the branded values, in the order the resolution met them,
// the "//" arguments as one group where the first of them stands.
std::vector<AccountPart> record_parts(const std::vector<SourceRecord>& records,
                                      const std::vector<std::string>& args, const RunValues& run) {
  // The parts are told while records, args and run live: they hold pointers to them.
  const RunValues* values = &run;
  std::vector<const SourceRecord*> arguments;
  for (const auto& r : records) {
    if (r.kind == SourceRecord::kArgument) arguments.push_back(&r);
  }
  // The lambdas capture by copy, and capturing the reference args would copy every string; a
  // pointer copies only the address.
  const std::vector<std::string>* command_line = &args;
  // The list of argument records is local, so the lambda keeps its own copy, which stays valid
  // after this function returns.
  const AccountPart all_arguments{[=](Teller& t) { tell_arguments(arguments, *values, *command_line, t); },
                                  false};
  std::vector<AccountPart> parts;
  bool arguments_placed = false;
  for (const SourceRecord& record : records) {
    const SourceRecord* r = &record;
    const bool file = r->kind == SourceRecord::kFile;
    // Only a file that was read can be large: 16,383 bytes stay with the telling thread, 16,384
    // may go to another. The variable and the arguments are never marked large.
    const bool large = file && r->outcome == km5::FileOutcome::kRead && r->raw.size() >= kLargePart;
    if (file && r->role == km5::FileRole::kUserLog) {
      parts.push_back({[=](Teller& t) { tell_user_log(*r, *values, t); }, large});
    } else if (file || r->kind == SourceRecord::kVariable) {
      parts.push_back({[=](Teller& t) {
                         const SourceReport s = file ? config_source(*r) : variable_source(*r);
                         t.source(s);
                         // A variable without a name has a header and no entries. Environment mode
                         // is on for the variable alone, and r is its own group, as nothing is
                         // searched together with it.
                         if (file || !r->name.empty()) tell_text_entries(*r, {r}, !file, *values, t);
                       },
                       large});
    } else if (!arguments_placed) {
      // The first argument record places the part for all of them and later ones add nothing: a
      // file and two arguments make two parts.
      parts.push_back(all_arguments);
      arguments_placed = true;
    }
  }
  // Without any "//" argument the part still goes in at the end, so that plain arguments get their
  // headers saying they are no settings.
  if (!arguments_placed) parts.push_back(all_arguments);
  return parts;
}

}  // namespace

// A count added to Summary must be added here too, or what the parts on other threads counted for
// it is lost.
Summary& Summary::operator+=(const Summary& m) {
  sources += m.sources;
  entries += m.entries;
  applied += m.applied;
  overridden += m.overridden;
  passed_over += m.passed_over;
  not_needed += m.not_needed;
  files_passed_over += m.files_passed_over;
  files_not_read += m.files_not_read;
  return *this;
}

// The sink takes over what the part heard, but the part was counted by a Teller of its own, so
// those counts are added here. To keep the order, call it only when the part's turn comes.
void Teller::join(AccountSink& part, const Summary& counted) {
  sink_.join(part);
  summary_ += counted;
}

Summary tell_account(const std::string& block, const Branded& branded,
                     const std::vector<SourceRecord>& records, const std::vector<std::string>& args,
                     std::vector<std::string>& owned, AccountSink& sink, PartWorkers* workers) {
  sink.begin(block);
  Teller teller(sink);
  // The parts hold a pointer to run, so it must outlive their telling.
  const RunValues run(records, branded);
  // Room is made before the first text is added: entries keep views of these strings, and a short
  // string lies inside its object, so growing the vector would move the bytes they point to.
  owned.reserve(owned.size() + km5::kSlotCount);
  tell_branded(branded, run, owned, teller);
  auto has = [&](km5::FileRole role) {
    for (const auto& r : records) {
      if (r.kind == SourceRecord::kFile && r.role == role) return true;
    }
    return false;
  };
  // A source that was not set left no record, so its header is made here; otherwise the account
  // would not mention it.
  if (!has(km5::FileRole::kFirstConfig)) {
    SourceReport first = absent("config", "named by the branded CFGFILE: CFGFILE is not set");
    first.role = "first";
    teller.source(first);
  }
  // The Teller keeps the address of this temporary, which holds because no entry is told before
  // the next source.
  if (!has(km5::FileRole::kUserLog)) teller.source(absent("user_log", "LOGFILE is not set"));
  const std::vector<AccountPart> parts = record_parts(records, args, run);
  if (workers) {
    workers->tell(parts, teller);
  } else {
    // No thread starts here: tell starts them only when a part is large and the sink makes parts,
    // so a small account costs none.
    PartWorkers own(account_threads());
    own.tell(parts, teller);
  }
  // tell returns only when every part has been told or joined, so the summary is whole. If telling
  // throws, end is not called.
  sink.end(teller.summary());
  return teller.summary();
}

void retell(const Report& r, AccountSink& sink) {
  sink.begin(r.block);
  for (const SourceReport& s : r.sources) {
    sink.source(s);
    for (const EntryReport& e : s.entries) sink.entry(s, e);
  }
  sink.end(r.summary);
}

Report build_report(const std::string& block, const Branded& branded,
                    std::vector<SourceRecord> taken, const std::vector<std::string>& args,
                    PartWorkers* workers) {
  Report report;
  // The records go into the report before the telling, since the entries' texts must point into
  // the report's own records.
  report.records = std::move(taken);
  Keeper keeper(report);
  tell_account(block, branded, report.records, args, report.owned, keeper, workers);
  // Report can be moved but not copied; moving its vectors leaves their strings and records in
  // place, so the entries' views still hold.
  return report;
}

}  // namespace km5tool
