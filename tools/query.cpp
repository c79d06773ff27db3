// km5 query: run the stored block through the start-up resolution, here and now, and print what
// the program would receive and what its host would take.
#include <cstdio>
#include <string>

#include "host/env.h"
#include "host/startup.h"
#include "host/text.h"
#include "settings/observer.h"
#include "settings/refblock.h"
#include "tools/stored.h"
#include "settings/query.h"
#include "settings/slots.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

// Remembers, per slot, the source that set it last.
class Explainer : public km5::ResolveObserver {
 public:
  void slot_set(int slot, const km5::Source& from) override { last_[slot] = describe(from); }
  bool wants_lines() const override { return true; }
  const std::string& source(int slot) const { return last_[slot]; }

 private:
  static std::string describe(const km5::Source& s) {
    switch (s.kind) {
      case km5::Source::kConfig: return "cfg:" + s.name + ":" + std::to_string(s.number);
      case km5::Source::kUserLog: return "log:" + s.name + ":" + std::to_string(s.number);
      case km5::Source::kEnvironment: return "env:" + s.name;
      case km5::Source::kArgument: return "arg:" + std::to_string(s.number);
      default: return "branded";
    }
  }
  std::string last_[km5::kSlotCount] = {
      "branded", "branded", "branded", "branded", "branded", "branded", "branded",
      "branded", "branded", "branded", "branded", "branded", "branded", "branded",
      "branded", "branded", "branded", "branded", "branded", "branded", "branded",
      "branded", "branded", "branded", "branded", "branded", "branded", "branded"};
};

}  // namespace

// Resolves the block in memory with program_args as the command line and prints the result.
int print_resolution(const std::vector<std::string>& program_args, bool explain) {
  Explainer explainer;
  if (explain) km5::set_observer(&explainer);
  host::set_args(program_args);
  host::run_initializers();
  host::HostRecord record = host::read_settings();
  km5::set_observer(nullptr);
  for (int n = 1; n <= static_cast<int>(km5::kSlotCount); ++n) {
    host::Item number = host::Item::number(n);
    std::printf("%d\t%s\t%s", n, host::escape_controls(km5::name_of(number)).c_str(),
                host::escape_controls(km5::value_of(number)).c_str());
    if (explain) std::printf("\t%s", explainer.source(n - 1).c_str());
    std::printf("\n");
  }
  for (const auto& [keyword, value] : host::record_fields(record)) {
    std::printf("host\t%s\t%s\n", keyword.c_str(), host::escape_controls(value).c_str());
  }
  return 0;
}

int query_command(const Args& args) {
  bool explain = false;
  std::vector<std::string> program{"km5"};
  std::vector<std::string> files;
  std::size_t i = 0;
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--explain") {
      explain = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      std::fprintf(stderr, "km5: query: unexpected argument '%s'\n", escaped(args[i]).c_str());
      std::fprintf(stderr, "usage: km5 query [FILE] [--explain] [-- ARG...]\n");
      return kUsage;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() > 1) {
    std::fprintf(stderr, "km5: query: give at most one FILE\n");
    std::fprintf(stderr, "usage: km5 query [FILE] [--explain] [-- ARG...]\n");
    return kUsage;
  }
  if (!files.empty()) {
    km5brand::StoredBlock block;
    if (int status = read_stored_or_report(files[0], block)) return status;
    program[0] = files[0];
    km5::load_stored_body(block.body().data());
  }
  for (++i; i < args.size(); ++i) program.push_back(args[i]);
  return print_resolution(program, explain);
}

void query_help() {
  std::printf(
      "usage: km5 query [FILE] [--explain] [-- ARG...]\n\n"
      "Runs a settings block through the start-up resolution, in the current directory and\n"
      "environment, with ARG... as the program's command line: the block stored in FILE, an\n"
      "executable built with the library, or without FILE the one held in km5 itself. It\n"
      "prints one line per slot (N, NAME, VALUE) and one line per host setting\n"
      "(host, KEYWORD, VALUE), fields separated by tabs.\n\n"
      "  --explain   add a fourth field naming the source that set each slot last:\n"
      "              branded, cfg:FILE:LINE, log:FILE:LINE, env:NAME or arg:N\n");
}

}  // namespace km5tool
