// direva.exe: the run time's start (settings queries, the INFO record, each slot's source
// remembered), then MAIN on the screen with F1 bound to HELP. MAIN gets the first command-line
// parameter, or nil.
#include "demo/main.h"
#include "demo/pages.h"
#include "host/env.h"
#include "host/screen/screen.h"
#include "host/startup.h"
#include "kalimor/settings.h"

namespace {

int run_main() {
  return host::screen_main([] {
    direva::bind_help();
    const auto& args = host::args();
    direva::main(args.size() > 1 ? host::Item::text(args[1]) : host::Item{});
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The edit window tells the values of this run's files, variable and arguments from those it
  // was branded with, before a save brands them for every later run.
  kalimor::remember_sources();
  return host::start(argc, argv, run_main);
}
