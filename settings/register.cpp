// Registers the library with the host: the install among the start-up initialisers, and the
// query functions by name. Programs link this object through kalimor_settings_link, which the
// library's link options make undefined, so a static link can never drop it.
#include "host/extend.h"
#include "host/startup.h"
#include "settings/lookup.h"
#include "settings/query.h"

namespace {
const bool registered = host::add_initializer(km5::install) &&
                        host::register_function("KM5VALUE", km5::km5value) &&
                        host::register_function("KM5NAME", km5::km5name);
}  // namespace

extern "C" bool kalimor_settings_link() { return registered; }
