// What km5 check hears from the resolution: every source it met, in order, with the values that
// were stored from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "settings/cfgfile.h"
#include "settings/observer.h"
#include "settings/slots.h"

namespace km5tool {

// A value the resolution stored, with the slot as it stood right after.
struct StoredValue {
  int slot = 0;
  km5::Source from;
  km5::Stored what = km5::Stored::kWhole;
  std::string text;  // the slot's text after storing
  int order = 0;     // place among all the values stored in the run
  int source = 0;    // index of the record it came from
  // Whether w was stored from the same entry of the same reading of a source (the user log's
  // DEFAULT entry for the id DEFAULT is taken twice).
  bool same_entry(const StoredValue& w) const {
    return source == w.source && from.keyword_offset == w.from.keyword_offset;
  }
};

// An entry for a slot that its source may not set.
struct RefusedValue {
  int slot = 0;
  km5::Source from;
  km5::Refusal why = km5::Refusal::kNone;
};

struct SourceRecord {
  enum Kind { kFile, kVariable, kArgument } kind = kFile;
  km5::FileRole role = km5::FileRole::kFirstConfig;
  km5::FileOutcome outcome = km5::FileOutcome::kRead;
  std::string name;  // file or variable name ("" when EVAR is not set)
  int error = 0;
  host::PassedOver passed;  // a file passed over as if absent, and why
  long long size = -1;
  int index = 0;          // argument index
  std::string raw;        // a file's bytes, the variable's value, the argument
  std::string text;       // the settings text the search reads (a file's prepared text)
  bool prepared = false;  // a file's text is there
  std::vector<std::size_t> line_starts;
  int lines = 0;
  bool user_id_seen = false;
  std::string user_variable, user_id;  // the user log's lookup
  std::vector<StoredValue> values;
  std::vector<RefusedValue> refused;
};

class Recorder : public km5::ResolveObserver {
 public:
  bool wants_lines() const override { return true; }
  bool wants_refusals() const override { return true; }
  void file_tried(const km5::FileReport& file) override;
  void file_prepared(std::string_view text) override;
  void user_id(std::string_view variable, std::string_view id) override;
  void variable_read(std::string_view name, std::string_view value) override;
  void argument_read(int index, std::string_view text) override;
  void value_stored(int slot, const km5::Source& from, km5::Stored what) override;
  void value_refused(int slot, const km5::Source& from, km5::Refusal why) override;

  const std::vector<SourceRecord>& sources() {
    complete();
    return sources_;
  }
  std::vector<SourceRecord> take() {
    complete();
    return std::move(sources_);
  }

 private:
  SourceRecord* owner_of(const km5::Source& from);
  // Prepares the text of a file read whose prepared text nobody passed on (an observer in
  // between that does not tell file_prepared).
  void complete();

  std::vector<SourceRecord> sources_;
  int order_ = 0;
};

}  // namespace km5tool
