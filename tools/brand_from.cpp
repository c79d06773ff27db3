// One program's settings as pairs for another.
#include "tools/brand_from.h"

#include "tools/stored.h"

namespace km5tool {

int pairs_from(const std::string& source, std::vector<WrittenPair>& pairs) {
  km5brand::StoredBlock block;
  if (int status = read_stored_or_report(source, block)) return status;
  for (const SlotView& v : slot_views(block)) {
    if (v.name.empty()) continue;  // a free user-keyword entry
    std::string value;
    if (v.is_switch) {
      // ON or OFF, so that a switch user keyword new to the target becomes a switch there too.
      value = v.flag ? "ON" : "OFF";
    } else if (v.flag) {
      value = v.value;
    } else {
      continue;  // not set: the target keeps its own
    }
    pairs.push_back({{v.name, value}, v.name + "=" + value});
  }
  return 0;
}

}  // namespace km5tool
