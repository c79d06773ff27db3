// km5 check's account of one resolution: every source in the order the resolution met it, each
// entry it held and what became of it, told to a sink as it is judged and counted as it goes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "settings/slots.h"

namespace km5tool {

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
  std::string_view text;  // as written; valid while it is told (a sink that keeps it copies it)
  std::string keyword;
  Fate fate = Fate::kApplied;
  int slot = -1;     // index of the slot it names
  std::string by;    // overridden: the later source; duplicate: the entry that won
  std::string kept;  // cut: what the cell kept
  std::string why;   // unusable, not allowed, not searched, another id; a note otherwise
  std::string nearest;
  bool last = false;     // the slot's value is this entry's: the resolution set it here last
  bool misread = false;  // applied, but the host reads the number slot's text as another number
};

struct SourceReport {
  std::string kind;  // branded, config, user_log, variable, argument
  std::string role;  // config: first, user, default, variable, argument
  std::string name;
  int number = 0;         // argument index
  std::string status;     // read, not_set, missing, not_regular, ...
  std::string detail;     // the words the header line prints
  int lines = -1;         // a file that was read
  bool not_read = false;  // a file that was named but gave nothing
  bool named = true;      // false for the shipped user log, which nobody named, when it is absent
  std::string tried;      // a missing file: the full name that was looked for
  bool lf_only = false;   // a file whose lines end in LF alone: passed over as lines
  std::vector<EntryReport> entries;
};

// entries = applied + overridden + passed_over + not_needed; a file whose lines end in LF alone
// counts once in files_passed_over, beside whatever its one long entry became.
struct Summary {
  int sources = 0, entries = 0, applied = 0, overridden = 0, passed_over = 0, not_needed = 0;
  int files_passed_over = 0, files_not_read = 0;
  int read_otherwise = 0;  // applied entries whose number the host reads as another number
};

// The exit status an account gives: 1 when anything was passed over, a number is read
// otherwise by the host, or a named file was not read.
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
};

// Tells each source and entry to a sink as soon as it is judged, and counts them for the summary.
class Teller {
 public:
  explicit Teller(AccountSink& sink);
  // s stays as it is while its entries are told.
  void source(const SourceReport& s);
  void entry(const EntryReport& e);
  const Summary& summary() const { return summary_; }

 private:
  AccountSink& sink_;
  const SourceReport* current_ = nullptr;
  Summary summary_;
};

}  // namespace km5tool
