// A program built with the library like any other, for running set-user-id: prints whether it
// runs in secure-execution mode and the settings it received, or brands a file it is given.
#include <kalimor/settings.h>
#include <sys/auxv.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  // "--brand FILE": brands F=40 into FILE and prints the code.
  if (argc == 3 && std::string_view(argv[1]) == "--brand") {
    const kalimor::Pair pairs[] = {{"F", "40"}};
    std::printf("brand=%d\n", static_cast<int>(kalimor::brand(argv[2], pairs, "DIREVA").code));
    return 0;
  }
  kalimor::init(argc, argv);
  std::printf("secure=%lu", ::getauxval(AT_SECURE));
  for (const char* k : {"F", "X", "DYNF", "E", "SWAPPATH", "CFGFILE"}) {
    std::printf(" %s=%s", k, kalimor::value(k).str().c_str());
  }
  std::printf("\n");
}
