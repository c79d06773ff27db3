// Registers the library with the host: the install among the start-up initialisers, the reset of
// its state among the host's resets, and the query functions by name. Programs link this object
// through kalimor_settings_link, which the library's link options make undefined, so a static
// link can never drop it.
#include "host/extend.h"
#include "host/startup.h"
#include "host/state.h"
#include "settings/lookup.h"
#include "settings/observer.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "settings/sources.h"

namespace {

// The settings core's part of host::reset_for_tests. An observer installed for a scope stays
// with its scope; only the recorder that a program asked for at start goes.
void reset_settings() {
  km5::reset_block();
  km5::forget_sources();
  km5::reset_observer();
}

const bool registered = host::add_initializer(km5::install) && host::add_reset(reset_settings) &&
                        host::register_function("KM5VALUE", km5::km5value) &&
                        host::register_function("KM5NAME", km5::km5name);
}  // namespace

extern "C" bool kalimor_settings_link() { return registered; }
