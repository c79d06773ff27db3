// Starts like any program built with the library and prints two of its settings.
#include <kalimor/settings.h>

#include <cstdio>

int main(int argc, char** argv) {
  kalimor::init(argc, argv);
  std::printf("F=%s EVAR=%s\n", kalimor::value("F").str().c_str(),
              kalimor::value("EVAR").str().c_str());
}
