// A program built with the library that brands its own executable while it runs, as the demo's
// edit window does: "selfbrand brand NAME VALUE" sets F in NAME and exits with 1 when KM_BRAND
// fails; "selfbrand" prints its F.
#include <cstdio>

#include "host/env.h"
#include "host/extend.h"
#include "host/startup.h"

namespace {

int main_proc() {
  const auto& args = host::args();
  std::string f = host::call("KM5VALUE", {host::Item::text("F")}).str();
  int status = 0;
  if (args.size() == 4 && args[1] == "brand") {
    host::Item pairs = host::Item::array(
        {host::Item::array({host::Item::text("F"), host::Item::text(args[3])})});
    host::Item id = host::call("KM5NAME", {host::Item::number(24)});
    host::Item rc = host::call("KM_BRAND", {host::Item::text(args[2]), pairs, id, host::Item::logical(true)});
    std::printf("KM_BRAND=%d\n", static_cast<int>(rc.num()));
    status = rc.num() == 0 ? 0 : 1;
  }
  std::printf("F=%s\n", f.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) { return host::start(argc, argv, main_proc); }
