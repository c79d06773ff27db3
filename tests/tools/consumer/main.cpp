// Starts like any program built with the library and prints the value the host took for F.
#include <host/extend.h>
#include <host/startup.h>

#include <cstdio>

int main(int argc, char** argv) {
  return host::start(argc, argv, [] {
    std::printf("F=%d EVAR=%s\n", host::record().files,
                host::call("KM5VALUE", {host::Item::text("EVAR")}).str().c_str());
    return 0;
  });
}
