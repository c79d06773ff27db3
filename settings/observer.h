// What the resolution met and did: it tells an observer, which does nothing unless a tool
// (km5 query --explain, km5 check) installs one for a scope. The library itself reports nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings_file.h"
#include "settings/slots.h"

namespace km5 {

struct Source {
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

  enum Kind { kBranded, kConfig, kUserLog, kEnvironment, kArgument } kind = kBranded;
  std::string name;  // file name or variable name
  int number = 0;    // line of a file, index of an argument
  // Where the value starts in the source's text (for a file its prepared text, which keeps the
  // file's offsets); kNoOffset for the empty value of a keyword directly before ";" in the
  // variable, which the search gives without a position.
  std::size_t offset = kNoOffset;
  // Where the entry's keyword starts in that text; number is the line of this for a file.
  std::size_t keyword_offset = kNoOffset;

  // How the source is named to users: "branded", "cfg:FILE:LINE", "log:FILE:LINE" (":LINE" only
  // when the line is known), "env:NAME" or "arg:N".
  std::string str() const;
};

// Why a file was read.
enum class FileRole {
  kFirstConfig,     // named by the branded CFGFILE
  kUserLog,         // named by LOGFILE
  kUserConfig,      // chosen by the user's entry in the user log
  kDefaultConfig,   // chosen by the user log's DEFAULT entry
  kVariableConfig,  // named by CFGFILE in the EVAR variable
  kArgumentConfig,  // named by a "//CFGFILE" argument
};

// How far reading a file got.
enum class FileOutcome { kRead, kNoName, kNotOpened, kUnreadable, kTooLarge, kNoMemory };

struct FileReport {
  FileRole role = FileRole::kFirstConfig;
  std::string_view name;  // as opened: trailing spaces are not part of it
  FileOutcome outcome = FileOutcome::kNotOpened;
  int error = 0;          // the host's last error when it could not be opened or read
  // kNotOpened: a file passed over as if absent, as a link of another user or (under
  // privilege) a file that others could replace; why and what it concerns.
  host::PassedOver passed;
  long long size = -1;    // bytes, once known
  std::string_view raw;   // the bytes read, before preparing (kRead only)
  // Where lines 2, 3, ... of raw begin, and how many lines it has, when the observer wants lines.
  const std::vector<std::size_t>* line_starts = nullptr;
  int lines = 0;
};

// What storing a found value did to its slot.
enum class Stored {
  kWhole,            // the value as it stands
  kCut,              // cut to the cell's capacity
  kMarked,           // only marked set: this kind takes no text from this source
  kSwitchOn,
  kSwitchOff,
  kSwitchUnchanged,  // neither ON nor OFF as this source spells them: the switch stays
};

class ResolveObserver {
 public:
  virtual ~ResolveObserver() = default;
  // A slot got a new value (or switch state) from a source.
  virtual void slot_set(int /*slot*/, const Source& /*from*/) {}
  // Whether the observer wants line numbers (they cost a pass over each file).
  virtual bool wants_lines() const { return false; }
  // Whether the observer wants to hear of the entries a source may not set (the resolution then
  // looks for those names as well).
  virtual bool wants_refusals() const { return false; }

  // A file the resolution tried, whatever became of it.
  virtual void file_tried(const FileReport& /*file*/) {}
  // The text the search reads of the file just read (after its file_tried): its bytes prepared,
  // then " ;".
  virtual void file_prepared(std::string_view /*text*/) {}
  // The user log's lookup: the variable USERID names ("" when USERID is not set) and the id
  // taken from it ("" for none).
  virtual void user_id(std::string_view /*variable*/, std::string_view /*id*/) {}
  // The EVAR variable: its name ("" when EVAR is not set) and its value.
  virtual void variable_read(std::string_view /*name*/, std::string_view /*value*/) {}
  // A "//" argument, before it is searched.
  virtual void argument_read(int /*index*/, std::string_view /*text*/) {}
  // A value the search found for a slot, and what storing it did; the slot's text is already
  // stored when this is called.
  virtual void value_stored(int /*slot*/, const Source& /*from*/, Stored /*what*/) {}
  // An entry for a slot that its source may not set, which the resolution did not take.
  virtual void value_refused(int /*slot*/, const Source& /*from*/, Refusal /*why*/) {}
};

ResolveObserver& observer();
// Installs an observer (nullptr for the silent default); returns the previous one.
ResolveObserver* set_observer(ResolveObserver* o);

// Puts the silent default back unless an observer is installed for a scope: that one stays
// until its scope ends (the reset between tests keeps what a scope installed).
void reset_observer();

// Installs an observer for a scope and puts the previous one back on every way out of it.
class ScopedObserver {
 public:
  explicit ScopedObserver(ResolveObserver& o);
  ~ScopedObserver();
  ScopedObserver(const ScopedObserver&) = delete;
  ScopedObserver& operator=(const ScopedObserver&) = delete;

 private:
  ResolveObserver* previous_;
};

}  // namespace km5
