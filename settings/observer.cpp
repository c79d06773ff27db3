// The silent default observer.
#include "settings/observer.h"

namespace km5 {
namespace {
ResolveObserver silent;
ResolveObserver* current = &silent;
}  // namespace

ResolveObserver& observer() { return *current; }

ResolveObserver* set_observer(ResolveObserver* o) {
  ResolveObserver* previous = current == &silent ? nullptr : current;
  current = o ? o : &silent;
  return previous;
}

}  // namespace km5
