// A program built with the library like any other, for running set-user-id: prints whether it
// runs in secure-execution mode and the settings it received.
#include <kalimor/settings.h>
#include <sys/auxv.h>

#include <cstdio>

int main(int argc, char** argv) {
  kalimor::init(argc, argv);
  std::printf("secure=%lu", ::getauxval(AT_SECURE));
  for (const char* k : {"F", "X", "DYNF", "E", "SWAPPATH", "CFGFILE"}) {
    std::printf(" %s=%s", k, kalimor::value(k).str().c_str());
  }
  std::printf("\n");
}
