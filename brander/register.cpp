// Registers KM_BRAND with the host. Programs link this object through kalimor_brander_link,
// which the library's link options make undefined, so a static link can never drop it.
#include "brander/brand.h"
#include "host/extend.h"

namespace {
const bool registered = host::register_function("KM_BRAND", km5brand::km_brand);
}  // namespace

extern "C" bool kalimor_brander_link() { return registered; }
