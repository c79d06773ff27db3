// Where each slot got its value: the resolution tells an observer, which does nothing unless a
// tool (km5 query --explain) installs one. The library itself reports nothing.
#pragma once

#include <string>

namespace km5 {

struct Source {
  enum Kind { kBranded, kConfig, kUserLog, kEnvironment, kArgument } kind = kBranded;
  std::string name;  // file name or variable name
  int number = 0;    // line of a file, index of an argument
};

class ResolveObserver {
 public:
  virtual ~ResolveObserver() = default;
  virtual void slot_set(int /*slot*/, const Source& /*from*/) {}
  // Whether the observer wants line numbers (they cost a pass over each file).
  virtual bool wants_lines() const { return false; }
};

ResolveObserver& observer();
// Installs an observer (nullptr for the silent default); returns the previous one.
ResolveObserver* set_observer(ResolveObserver* o);

}  // namespace km5
