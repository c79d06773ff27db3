// The changes between two blocks, slot by slot.
#include "tools/brand_changes.h"

#include <map>

#include "settings/slots.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

// The slot number of each user keyword, by its name.
using Places = std::map<std::string, int>;

Places user_keywords(const std::vector<SlotView>& views) {
  Places places;
  for (std::size_t i = 0; i < views.size() && i < km5::kSlotCount; ++i) {
    if (km5::kSlots[i].user_keyword && !views[i].name.empty()) {
      places.emplace(views[i].name, views[i].number);
    }
  }
  return places;
}

// One side of a changed slot: the entry's name where it is not the column's ("(free)" alone for
// an entry that holds nothing), the kind where only the kind byte differs, then the value.
std::string side(const SlotView& v, const SlotView& other, const std::string& column) {
  const std::string value = shown_value(v);
  std::string shown;
  if (v.name != column) {
    if (v.name.empty() && value == "not set") return "(free)";
    shown = (v.name.empty() ? "(free)" : escaped(v.name)) + " ";
  } else if (v.name == other.name && v.kind != other.kind) {
    shown = std::string("(") + kind_name(v.kind) + ") ";
  }
  return shown + value;
}

void add_note(std::string& notes, const std::string& note) {
  notes += (notes.empty() ? "" : "; ") + note;
}

// What became of the user keywords of a slot: the one it held (the column's) gone from the
// block, the one it holds new to it or come from another slot.
std::string notes_of(const SlotView& o, const SlotView& n, const Places& before,
                     const Places& after, bool& moved) {
  std::string notes;
  if (!o.name.empty() && o.name != n.name && !after.count(o.name)) {
    add_note(notes, "user keyword removed");
  }
  if (n.name.empty() || n.name == o.name) return notes;
  auto was = before.find(n.name);
  if (was == before.end()) {
    add_note(notes, o.name.empty() ? "new user keyword" : "new user keyword " + escaped(n.name));
  } else {
    moved = true;
    add_note(notes, escaped(n.name) + (was->second > n.number ? " moved up" : " moved down") +
                        " from " + std::to_string(was->second));
  }
  return notes;
}

}  // namespace

BlockChanges changes_between(const km5brand::StoredBlock& before,
                             const km5brand::StoredBlock& after) {
  const auto o = slot_views(before), n = slot_views(after);
  const Places keywords_before = user_keywords(o), keywords_after = user_keywords(n);
  BlockChanges changes;
  for (std::size_t i = 0; i < o.size() && i < n.size(); ++i) {
    if (same_slot(o[i], n[i])) continue;
    SlotChange c;
    c.number = o[i].number;
    c.name = o[i].name.empty() ? n[i].name : o[i].name;
    c.from = side(o[i], n[i], c.name);
    c.to = side(n[i], o[i], c.name);
    c.name = c.name.empty() ? "(free)" : escaped(c.name);
    c.notes = notes_of(o[i], n[i], keywords_before, keywords_after, changes.moved);
    changes.slots.push_back(std::move(c));
  }
  return changes;
}

}  // namespace km5tool
