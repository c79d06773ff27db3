// The silent default observer, and how sources are named to users.
#include "settings/observer.h"

namespace km5 {
namespace {
ResolveObserver silent;
ResolveObserver* current = &silent;
int scopes = 0;  // ScopedObserver objects alive
}  // namespace

ResolveObserver& observer() { return *current; }

ResolveObserver* set_observer(ResolveObserver* o) {
  // The silent default is handed out as nullptr, which set_observer takes to mean the silent
  // default, so passing a returned value back restores the earlier state.
  ResolveObserver* previous = current == &silent ? nullptr : current;
  current = o ? o : &silent;
  return previous;
}

void reset_observer() {
  if (scopes == 0) current = &silent;
}

ScopedObserver::ScopedObserver(ResolveObserver& o) : previous_(set_observer(&o)) { ++scopes; }

// Scopes have to nest: if an outer one ended first, the inner one would afterwards put the outer
// observer back.
ScopedObserver::~ScopedObserver() {
  --scopes;
  set_observer(previous_);
}

std::string Source::str() const {
  auto with_line = [this](const char* prefix) {
    // With name "a.cfg", number 7 gives "cfg:a.cfg:7" and number 0 just "cfg:a.cfg".
    return prefix + name + (number > 0 ? ":" + std::to_string(number) : "");
  };
  switch (kind) {
    case kConfig: return with_line("cfg:");
    case kUserLog: return with_line("log:");
    case kEnvironment: return "env:" + name;
    case kArgument: return "arg:" + std::to_string(number);
    case kBranded: break;
  }
  return "branded";
}

}  // namespace km5
