// The silent default observer.
#include "settings/observer.h"

namespace km5 {
namespace {
ResolveObserver silent;
ResolveObserver* current = &silent;
int scopes = 0;  // ScopedObserver objects alive
}  // namespace

ResolveObserver& observer() { return *current; }

ResolveObserver* set_observer(ResolveObserver* o) {
  // The silent default is given back as nullptr, which a later call turns into the silent default
  // again.
  ResolveObserver* previous = current == &silent ? nullptr : current;
  current = o ? o : &silent;
  return previous;
}

void reset_observer() {
  if (scopes == 0) current = &silent;
}

// Nested scopes must end in reverse order, since each puts back the observer it found at its
// start.
ScopedObserver::ScopedObserver(ResolveObserver& o) : previous_(set_observer(&o)) { ++scopes; }

ScopedObserver::~ScopedObserver() {
  --scopes;
  set_observer(previous_);
}

}  // namespace km5
