// Prints some of its own settings and where they came from; given a file name, copies itself
// there and brands the copy with F=40 and SWAPPATH=C:\SWAP, which the copy shows when it runs.
#include <kalimor/settings.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
  kalimor::init(argc, argv, {.sources = true});
  for (const char* keyword : {"F", "SWAPPATH", "NOIDLE", "EVAR"}) {
    std::printf("%-8s %s\n", keyword, kalimor::value(keyword).str().c_str());
  }
  std::printf("F came from %s\n", kalimor::source(14).str().c_str());

  if (argc < 2 || std::string_view(argv[1]).starts_with("//")) return 0;  // settings, not a name
  std::error_code error;
  std::filesystem::copy_file("/proc/self/exe", argv[1],
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    std::fprintf(stderr, "cannot copy myself to %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  const kalimor::Pair pairs[] = {{"F", "40"}, {"SWAPPATH", "c:\\swap"}};
  // The identifier is the name of the first user keyword, the same in the copy as in us.
  kalimor::BrandResult result = kalimor::brand(argv[1], pairs, kalimor::name(24).value_or(""));
  if (!result) {
    std::fprintf(stderr, "branding %s failed (%d): %s\n", argv[1], static_cast<int>(result.code),
                 result.cause.c_str());
    return 1;
  }
  std::printf("branded %s: run it to see F and SWAPPATH\n", argv[1]);
  return 0;
}
