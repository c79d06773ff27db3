// What became of one value the resolution stored, in km5 check's words; shared by the readers
// of each kind of source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brander/nearest.h"
#include "tools/check/account.h"
#include "tools/check/record.h"

namespace km5tool {

// Everything the run stored, in order, over the block as branded.
class RunValues {
 public:
  RunValues(const std::vector<SourceRecord>& records, const Branded& branded);
  // The first value stored into the same slot after v from another entry that set the slot
  // (stored a text or a switch, or only marked it set), or nullptr.
  const StoredValue* later(const StoredValue& v) const;
  const StoredValue* first_change(int slot) const;
  // Whether no value stored after order (0: the branded value) wrote the slot's text.
  bool text_kept(int slot, int order) const;
  // Where the text of a slot that v only marked set came from: "" when it holds none.
  std::string text_origin(const StoredValue& v) const;
  // Whether the slot holds the value a freshly built program ships with, as branded, and no
  // source set it.
  bool shipped_unchanged(int slot) const;
  // Every slot name a keyword can reach, and each slot's stored name up to its first space, as
  // the search seeks it, taken once for the whole account.
  const km5brand::NameHints& hints() const { return hints_; }
  std::string_view sought(int slot) const { return sought_[static_cast<std::size_t>(slot)]; }
  // The slots (a bit each) whose name, as sought, is n characters long.
  std::uint32_t sought_of_length(std::size_t n) const {
    return n < by_length_.size() ? by_length_[n] : longer_;
  }

 private:
  std::vector<const StoredValue*> all_;
  const Branded& branded_;
  km5brand::NameHints hints_;
  std::array<std::string, km5::kSlotCount> sought_;
  static_assert(km5::kSlotCount <= 32, "a slot a bit");
  std::array<std::uint32_t, 16> by_length_{};
  std::uint32_t longer_ = 0;  // names of 16 characters or more
};

// One entry's fates, one for each slot it names, refilled entry after entry so that their texts
// keep their room.
class EntryFates {
 public:
  void clear() { used_ = 0, only_ = false; }
  // The entry as a source holds it, its fate not yet known: what add copies.
  EntryReport& base() { return base_; }
  // A copy of base after the fates already added.
  EntryReport& add();
  // Base itself as the entry's one fate (most entries name no slot): nothing is copied.
  EntryReport& only() {
    only_ = true;
    return base_;
  }
  std::size_t size() const { return only_ ? 1 : used_; }
  EntryReport* begin() { return only_ ? &base_ : items_.data(); }
  EntryReport* end() { return only_ ? &base_ + 1 : items_.data() + used_; }

 private:
  std::vector<EntryReport> items_;
  std::size_t used_ = 0;
  bool only_ = false;
  EntryReport base_;
};

// Why a number slot's text is of no use to the host ("" when it is a number it reads).
std::string number_trouble(int slot, const std::string& text);

// The fate of entry e whose value v was stored: applied, overridden, cut or unusable.
// value is the entry's value as the source gave it; outside is true for the variable and the
// arguments.
void fate_from_value(const StoredValue& v, std::string_view value, bool outside,
                     const RunValues& run, EntryReport& e);
// The fate of an entry (or branded value) that w overrode; text_kept when w and every later
// source only marked the slot set.
void overridden_by(const StoredValue& w, bool text_kept, EntryReport& e);
// A slot's text as km5 shows values: without the cell's filling spaces.
std::string shown_text(const std::string& slot_text);

// A note for an applied CFGFILE that the run left not set.
std::string cfgfile_note();

}  // namespace km5tool
