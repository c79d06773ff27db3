// A program built with the library like any other: MAIN prints what KM5VALUE gives for F.
#include <cstdio>

#include "host/extend.h"
#include "host/startup.h"

namespace {
void main_proc() {
  std::printf("KM5VALUE(F)=%s\n", host::call("KM5VALUE", {host::Item::text("F")}).str().c_str());
}
}  // namespace

int main(int argc, char** argv) { return host::start(argc, argv, main_proc); }
