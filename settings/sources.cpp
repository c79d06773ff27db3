// The source recorder: an observer of the resolution that keeps one Source per slot.
#include "settings/sources.h"

#include <array>

#include "settings/refblock.h"
#include "settings/slots.h"

namespace km5 {
namespace {

class Recorder : public ResolveObserver {
 public:
  void slot_set(int slot, const Source& from) override {
    // An index outside 0 to 27 is ignored; a later source overwrites an earlier one.
    if (slot >= 0 && slot < static_cast<int>(kSlotCount)) last_[static_cast<std::size_t>(slot)] = from;
  }
  bool wants_lines() const override { return lines_; }
  void start(bool lines) {
    lines_ = lines;
    // Without this, a slot that nothing sets in the next resolution would still show its source
    // from the previous one.
    last_.fill(Source{});
  }
  const Source& at(int i) const { return last_[static_cast<std::size_t>(i)]; }

 private:
  bool lines_ = false;
  std::array<Source, kSlotCount> last_{};
};

Recorder recorder;
bool remembering = false;

}  // namespace

void remember_sources(bool with_lines) {
  // Sources are known only to a recorder that watched the resolution.
  if (!state().first_query) return;
  recorder.start(with_lines);
  remembering = true;
  set_observer(&recorder);
}

bool remembering_sources() { return remembering; }

void forget_sources() {
  if (!remembering) return;
  remembering = false;
  // An observer installed since by other code stays in place.
  if (&observer() == &recorder) set_observer(nullptr);
}

// The reference points into the recorder, so a later slot_set or remember_sources changes what it
// shows.
const Source& remembered_source(int i) { return recorder.at(i); }

}  // namespace km5
