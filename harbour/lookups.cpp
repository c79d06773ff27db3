// Harbour's three settings lookups, defined in the program itself so that they take the place of
// the run time's own for every caller: the run time's start-up (INFO, F, STDERR, GT, ...),
// HB_ARGCHECK and HB_ARGSTRING, other C code and KM5VALUE. A statically linked program gets
// them over the virtual-machine archive whose own definitions are weak; one linked with the
// shared run time gets them by symbol interposition, so they must be exported.
#include "harbour/lookups.h"

#include <string>
#include <string_view>
#include <vector>

#include "hbapi.h"
#include "host/env.h"
#include "host/options.h"
#include "host/text.h"
#include "settings/lookup.h"
#include "settings/sources.h"

#define KM5_EXPORTED extern "C" __attribute__((visibility("default")))

namespace km5harbour {

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  std::vector<std::string> args;
  char** argv = hb_cmdargARGV();
  for (int i = 0; argv && i < hb_cmdargARGC() && argv[i]; ++i) args.emplace_back(argv[i]);
  host::set_args(std::move(args));
  // KM5SOURCE can only tell what the resolution was watched doing, and the run time's own
  // start-up resolves before the program's code runs: every program keeps the record.
  km5::remember_sources(false);
  km5::install();
}

}  // namespace km5harbour

// Present: a switch that is on, or any slot that is set.
KM5_EXPORTED HB_BOOL hb_cmdargCheck(const char* name) {
  km5harbour::start();
  return host::option_text(name) != nullptr;
}

// The caller frees the copy with hb_xfree. The spaces the brander fills a cell with are no part
// of a value the run time acts on (a terminal driver's name, its parameters).
KM5_EXPORTED char* hb_cmdargString(const char* name) {
  km5harbour::start();
  const char* text = host::option_text(name);
  if (!text) return nullptr;
  std::string_view value = host::drop_trailing_spaces(text);
  char* copy = static_cast<char*>(hb_xgrab(value.size() + 1));
  value.copy(copy, value.size());
  copy[value.size()] = '\0';
  return copy;
}

// The leading digits in 16 bits; -1 for none, as the run time takes an absent setting.
KM5_EXPORTED int hb_cmdargNum(const char* name) {
  km5harbour::start();
  return host::option_number(name);
}

// Named by kalimor.hbc as undefined, so that a static link takes this object, and with it the
// lookups, from the archive even when the program calls none of the functions.
KM5_EXPORTED int kalimor_harbour_link() { return 1; }
