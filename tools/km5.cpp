// km5: see what a program built with the library receives, read and brand executables.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

namespace km5tool {

const std::vector<Command>& commands() {
  static const std::vector<Command> list{
      {"query", "print the 28 settings a program would receive here", query_command, query_help},
      {"show", "print the 28 settings stored in an executable", show_command, show_help},
      {"brand", "write new settings into an executable", brand_command, brand_help},
      {"check", "tell what each settings source offered and what became of it", check_command,
       check_help},
  };
  return list;
}

}  // namespace km5tool

namespace {

void usage(std::FILE* out) {
  std::fprintf(out, "usage: km5 COMMAND [ARGS...]\n       km5 COMMAND --help\n\ncommands:\n");
  for (const auto& c : km5tool::commands()) std::fprintf(out, "  %-7s %s\n", c.name, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return km5tool::kUsage;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    usage(stdout);
    return 0;
  }
  for (const auto& c : km5tool::commands()) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    km5tool::Args args(argv + 2, argv + argc);
    for (const auto& a : args) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        c.help();
        return 0;
      }
    }
    return c.run(args);
  }
  std::fprintf(stderr, "km5: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return km5tool::kUsage;
}
