// Recording the resolution's events for km5 check.
#include "tools/check/record.h"

#include "settings/refblock.h"

namespace km5tool {

// Keeps one record for each source in the order they are reported, and hangs later events on the
// newest record that fits: a prepared text on the last file, an id on the last user log, a value
// on the source it came from. A source must therefore be reported before its values, or they are
// dropped. Texts are copied into the records, and complete fills in missing prepared texts before
// the records are handed out.
void Recorder::file_tried(const km5::FileReport& file) {
  SourceRecord r;
  r.kind = SourceRecord::kFile;
  r.role = file.role;
  r.outcome = file.outcome;
  r.name = std::string(file.name);
  r.error = file.error;
  r.passed = file.passed;
  r.size = file.size;
  if (file.outcome == km5::FileOutcome::kRead) {
    r.raw = std::string(file.raw);
    if (file.line_starts) {
      r.line_starts = *file.line_starts;
      r.lines = file.lines;
    } else {
      km5::Lines lines(r.raw);
      r.line_starts = lines.starts();
      r.lines = lines.count();
    }
  }
  sources_.push_back(std::move(r));
}

void Recorder::file_prepared(std::string_view text) {
  // Only the very last record is looked at: a text that comes after a variable or an argument is
  // dropped.
  if (sources_.empty() || sources_.back().kind != SourceRecord::kFile) return;
  sources_.back().text = std::string(text);
  sources_.back().prepared = true;
}

void Recorder::complete() {
  for (SourceRecord& r : sources_) {
    // Skipping prepared records lets this run at every call of sources without preparing a text
    // twice.
    if (r.kind != SourceRecord::kFile || r.outcome != km5::FileOutcome::kRead || r.prepared)
      continue;
    // The same preparing the library does, so that positions agree; it ends in " ;".
    r.text.reserve(r.raw.size() + 3);
    // A file of 10 bytes gets a buffer of 13, is prepared with length 10 and keeps 12, so two
    // characters stay behind its own bytes.
    r.text.assign(r.raw).append("   ");
    km5::prepare_text(r.text.data(), r.raw.size(), nullptr);
    r.text.resize(r.raw.size() + 2);
    r.prepared = true;
  }
}

void Recorder::user_id(std::string_view variable, std::string_view id) {
  for (auto it = sources_.rbegin(); it != sources_.rend(); ++it) {
    if (it->kind == SourceRecord::kFile && it->role == km5::FileRole::kUserLog) {
      it->user_id_seen = true;
      it->user_variable = std::string(variable);
      it->user_id = std::string(id);
      return;
    }
  }
}

void Recorder::variable_read(std::string_view name, std::string_view value) {
  SourceRecord r;
  r.kind = SourceRecord::kVariable;
  r.name = std::string(name);
  r.raw = r.text = std::string(value);
  sources_.push_back(std::move(r));
}

void Recorder::argument_read(int index, std::string_view text) {
  SourceRecord r;
  r.kind = SourceRecord::kArgument;
  r.index = index;
  r.raw = r.text = std::string(text);
  sources_.push_back(std::move(r));
}

// The source a value came from: the file being applied, the user log, the variable or the
// argument of that index, the latest such record in each case.
SourceRecord* Recorder::owner_of(const km5::Source& from) {
  for (auto it = sources_.rbegin(); it != sources_.rend(); ++it) {
    bool log = it->kind == SourceRecord::kFile && it->role == km5::FileRole::kUserLog;
    // A break here leaves only the switch, so the search goes on to the next older record; a kind
    // with no record of its own ends it at once.
    switch (from.kind) {
      case km5::Source::kConfig:
        if (it->kind == SourceRecord::kFile && !log) return &*it;
        break;
      case km5::Source::kUserLog:
        if (log) return &*it;
        break;
      case km5::Source::kEnvironment:
        if (it->kind == SourceRecord::kVariable) return &*it;
        break;
      case km5::Source::kArgument:
        if (it->kind == SourceRecord::kArgument && it->index == from.number) return &*it;
        break;
      default: return nullptr;
    }
  }
  return nullptr;
}

void Recorder::value_stored(int slot, const km5::Source& from, km5::Stored what) {
  SourceRecord* owner = owner_of(from);
  if (!owner) return;
  // The slot's text is taken now, as a later value may replace it; for other outcomes the text
  // stays empty.
  bool text =
      what == km5::Stored::kWhole || what == km5::Stored::kCut || what == km5::Stored::kMarked;
  // The order is raised before use, so the first value gets 1 and 0 is left to mean the branded
  // value. The source is kept as an index because sources_ may move its records when it grows,
  // which would break a pointer.
  owner->values.push_back({slot, from, what, text ? km5::slot_text(slot) : "", ++order_,
                           static_cast<int>(owner - sources_.data())});
}

void Recorder::value_refused(int slot, const km5::Source& from, km5::Refusal why) {
  // A refusal takes no order number, so the count runs over stored values alone.
  if (SourceRecord* owner = owner_of(from)) owner->refused.push_back({slot, from, why});
}

}  // namespace km5tool
