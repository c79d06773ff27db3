// km5 check's account of one resolution: every source in the order the resolution met it, each
// entry it held and what became of it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/slots.h"
#include "tools/check_record.h"

namespace km5tool {

class PartWorkers;

enum class Fate {
  kApplied,      // the slot holds it
  kOverridden,   // a later source set the slot again
  kNotASlot,     // its keyword names no slot
  kUnusable,     // its value is no use for the slot's kind
  kCut,          // cut to the cell's capacity
  kDuplicate,    // an earlier entry with the same keyword won
  kNotAllowed,   // this source may not set that slot
  kNotSearched,  // a user log entry that was not needed
  kOtherId,      // a user log entry for another id
};
const char* fate_name(Fate f);
// Fates that mean something offered was passed over.
bool passed_over(Fate f);
// Fates of user log entries the lookup did not need.
bool not_needed(Fate f);

struct EntryReport {
  int line = 0;      // files
  int position = 0;  // the variable and arguments: character from 1; branded values: slot number
  std::string_view text;  // as written: into the report's records or owned texts
  std::string keyword;
  Fate fate = Fate::kApplied;
  int slot = -1;     // index of the slot it names
  std::string by;    // overridden: the later source; duplicate: the entry that won
  std::string kept;  // cut: what the cell kept
  std::string why;   // unusable, not allowed, not searched, another id; a note otherwise
  std::string nearest;
  bool last = false;  // the slot's value is this entry's: the resolution set it here last
};

struct SourceReport {
  std::string kind;    // branded, config, user_log, variable, argument
  std::string role;    // config: first, user, default, variable, argument
  std::string name;
  int number = 0;      // argument index
  std::string status;  // read, not_set, missing, not_regular, ...
  std::string detail;  // the words the header line prints
  int lines = -1;      // a file that was read
  bool not_read = false;  // a file that was named but gave nothing
  bool lf_only = false;   // a file whose lines end in LF alone: passed over as lines
  std::vector<EntryReport> entries;
};

// entries = applied + overridden + passed_over + not_needed; a file whose lines end in LF alone
// counts once in files_passed_over, beside whatever its one long entry became.
struct Summary {
  int sources = 0, entries = 0, applied = 0, overridden = 0, passed_over = 0, not_needed = 0;
  int files_passed_over = 0, files_not_read = 0;
  Summary& operator+=(const Summary& m);
};

struct Report {
  Report() = default;
  Report(Report&&) = default;
  Report& operator=(Report&&) = default;
  // The entries' texts point into records and owned: a copy would point into the original.
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  std::string block;  // "km5" or the file the block came from
  std::vector<SourceReport> sources;
  Summary summary;
  std::vector<SourceRecord> records;  // what the run heard, which the entries show
  std::vector<std::string> owned;     // texts made for the branded values, reserved once
  int status() const;
};

// The exit status an account gives: 1 when anything was passed over or a named file not read.
int account_status(const Summary& m);

// A slot as the block held it before the resolution.
struct BrandedSlot {
  bool flag = false;
  std::string text;
};
using Branded = std::array<BrandedSlot, km5::kSlotCount>;

// Hears an account as it is told: the block, each source's header (its entries empty) followed
// by its entries, then the summary. A large account is told without ever being held whole.
class AccountSink {
 public:
  virtual ~AccountSink() = default;
  virtual void begin(const std::string& block) = 0;
  virtual void source(const SourceReport& s) = 0;
  virtual void entry(const SourceReport& s, const EntryReport& e) = 0;
  virtual void end(const Summary& m) = 0;
  // A sink for a part of the account told on another thread (sources and their entries, no
  // begin or end), joined after what this sink has heard when the part's turn comes; nullptr
  // when this sink hears the account in order only. Called before any part is told.
  virtual std::unique_ptr<AccountSink> part() { return nullptr; }
  // Adds what part (made by this sink's part()) heard, as if it had been told here now.
  virtual void join(AccountSink& /*part*/) {}
};

// Tells the account of the run recorded, taken after it (the slots as it left them), to sink,
// and gives its summary. The entries' texts point into records and owned, which must outlive
// what sink keeps. Large files are told by workers' threads as well (nullptr: threads of its
// own, as many as are worth it); the account is the same whatever the threads.
Summary tell_account(const std::string& block, const Branded& branded,
                     const std::vector<SourceRecord>& records, const std::vector<std::string>& args,
                     std::vector<std::string>& owned, AccountSink& sink,
                     PartWorkers* workers = nullptr);

// Tells a report kept whole, as tell_account told it.
void retell(const Report& r, AccountSink& sink);

// The account of the run recorded, kept whole.
Report build_report(const std::string& block, const Branded& branded,
                    std::vector<SourceRecord> records, const std::vector<std::string>& args,
                    PartWorkers* workers = nullptr);

}  // namespace km5tool
