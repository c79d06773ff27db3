// What a brand changed in a block: every slot whose name, kind or value differs between the block
// before and after (the comparison km5 diff makes), worded for the brand's report, with notes
// where a user keyword was added, taken out or moved to another slot.
#pragma once

#include <string>
#include <vector>

#include "brander/block.h"
#include "tools/stored.h"

namespace km5tool {

struct SlotChange {
  int number = 0;
  std::string name;      // the slot's name before, or after when its entry was free
  std::string from, to;  // each side; the entry's name too where it is not the column's
  std::string notes;     // "" or, say, "user keyword KB removed; KC moved up from 27"
};

struct BlockChanges {
  std::vector<SlotChange> slots;
  bool moved = false;  // a user keyword now stands in another slot than before
};

BlockChanges changes_between(const km5brand::StoredBlock& before,
                             const km5brand::StoredBlock& after);

}  // namespace km5tool
