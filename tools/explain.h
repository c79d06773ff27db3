// km5 query --explain's listener: the source that set each slot last, as the resolution told it.
#pragma once

#include <array>
#include <string>

#include "settings/observer.h"
#include "settings/slots.h"

namespace km5tool {

class Explainer : public km5::ResolveObserver {
 public:
  Explainer() { last_.fill("branded"); }
  void slot_set(int slot, const km5::Source& from) override { last_[slot] = from.str(); }
  bool wants_lines() const override { return true; }
  // branded, cfg:FILE:LINE, log:FILE:LINE, env:NAME or arg:N
  const std::string& source(int slot) const { return last_[slot]; }

 private:
  std::array<std::string, km5::kSlotCount> last_;
};

}  // namespace km5tool
