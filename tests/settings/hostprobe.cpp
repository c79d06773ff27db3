// A program built with the library like any other: MAIN prints what KM5VALUE gives for F and
// returns the number given as "status=N" among its parameters (0 without), as its exit status.
#include <cstdio>
#include <cstdlib>

#include "host/env.h"
#include "host/extend.h"
#include "host/startup.h"

namespace {
int main_proc() {
  std::printf("KM5VALUE(F)=%s\n", host::call("KM5VALUE", {host::Item::text("F")}).str().c_str());
  for (const std::string& a : host::args()) {
    if (a.rfind("status=", 0) == 0) return std::atoi(a.c_str() + 7);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) { return host::start(argc, argv, main_proc); }
