// A program built with the library like any other, for running set-user-id: prints whether it
// runs in secure-execution mode and the settings it received, or brands a file it is given.
#include <kalimor/settings.h>
#include <sys/auxv.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  // "--brand FILE": brands F=40 into FILE and prints the code.
  if (argc == 3 && std::string_view(argv[1]) == "--brand") {
    const kalimor::Pair pairs[] = {{"F", "40"}};
    const int code = static_cast<int>(kalimor::brand(argv[2], pairs, "DIREVA").code);
    // The file-system ids are the effective ones again afterwards.
    const bool back = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(::geteuid());
    std::printf("brand=%d fsuid=%s\n", code, back ? "euid" : "other");
    return 0;
  }
  kalimor::init(argc, argv);
  std::printf("secure=%lu", ::getauxval(AT_SECURE));
  for (const char* k : {"F", "X", "DYNF", "E", "SWAPPATH", "CFGFILE"}) {
    std::printf(" %s=%s", k, kalimor::value(k).str().c_str());
  }
  std::printf("\n");
}
