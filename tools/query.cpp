// km5 query: run the stored block through the start-up resolution, here and now, and print what
// the program would receive and what its host would take.
#include <cstdio>
#include <string>

#include "host/env.h"
#include "host/startup.h"
#include "host/text.h"
#include "kalimor/settings.h"
#include "settings/observer.h"
#include "settings/refblock.h"
#include "tools/stored.h"
#include "settings/slots.h"
#include "tools/commands.h"
#include "tools/explain.h"
#include "tools/json.h"

namespace km5tool {
namespace {

// Parses the arguments, loads a file's stored block into memory if one is named, resolves the
// settings and prints them. The order matters: the printers take the slots from the library's
// state in memory, not from a parameter, so loading and resolving must be over before they run. An
// Explainer that watched the resolution supplies the source of each slot.
constexpr const char* kUsageLine = "usage: km5 query [FILE] [--explain | --json] [-- ARG...]";

}  // namespace

void print_tabs(const host::HostRecord& record, const Explainer* explainer) {
  for (int n = 1; n <= static_cast<int>(km5::kSlotCount); ++n) {
    std::printf("%d\t%s\t%s", n, host::escape_controls(kalimor::name(n).value_or("NULL")).c_str(),
                host::escape_controls(kalimor::value(n).str()).c_str());
    // The explainer counts slots from 0, the kalimor calls from 1.
    if (explainer) std::printf("\t%s", explainer->source(n - 1).c_str());
    std::printf("\n");
  }
  for (const auto& [keyword, value] : host::record_fields(record)) {
    std::printf("host\t%s\t%s\n", keyword.c_str(), host::escape_controls(value).c_str());
  }
}

// The slot objects of km5 show --json, from the block in memory, with the source.
void print_json(const host::HostRecord& record, const Explainer& explainer) {
  std::printf("{\"slots\": [\n");
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    kalimor::Value v = kalimor::value(i + 1);
    // Bit 7 of the kind byte is the flag, printed as its own member; 0x83 gives kind 3.
    int kind = km5::slot_kind(i) & 0x7F;
    std::string value = v ? json::text_member("value", v.str()) : "\"value\": null";
    std::printf("  {\"number\": %d, %s, \"kind\": %d, \"kind_name\": %s, \"flag\": %s, %s, "
                "%s}%s\n",
                i + 1, json::text_member("name", kalimor::name(i + 1).value_or("")).c_str(), kind,
                json::quoted(kind_name(kind)).c_str(), km5::slot_flag(i) ? "true" : "false",
                value.c_str(), json::text_member("source", explainer.source(i)).c_str(),
                i + 1 < static_cast<int>(km5::kSlotCount) ? "," : "");
  }
  std::printf("], \"host\": {");
  const char* separator = "";
  for (const auto& [keyword, value] : host::record_fields(record)) {
    std::printf("%s%s", separator, json::text_member(keyword, value).c_str());
    separator = ", ";
  }
  std::printf("}}\n");
}

// Resolves the block in memory with program_args as the command line and prints the result.
int print_resolution(const std::vector<std::string>& program_args, bool explain, bool as_json) {
  // The explainer and the record outlive the scope below because the printing still needs them.
  Explainer explainer;
  km5::ResolveObserver silent;
  host::HostRecord record;
  {
    // Watches until the closing brace, so both the initializers and the reading of the host
    // settings are seen, but not the printing. Without --explain or --json a plain observer takes
    // its place.
    km5::ScopedObserver watching(explain || as_json ? explainer : silent);
    // The arguments must be in place before the initializers resolve the settings from them.
    host::set_args(program_args);
    host::run_initializers();
    record = host::read_settings();
  }
  // Tested first, so --explain adds nothing to --json, which carries the sources anyway.
  if (as_json) {
    print_json(record, explainer);
  } else {
    print_tabs(record, explain ? &explainer : nullptr);
  }
  return 0;
}

int query_command(const Args& args) {
  bool explain = false, as_json = false;
  // The first entry is the program's own name; start_from_stored replaces it with FILE. "query
  // app.exe -- X" ends as {"app.exe", "X"}.
  std::vector<std::string> program{"km5"};
  std::vector<std::string> files;
  std::size_t i = 0;
  // Stops on "--" and leaves i there, so options after it belong to the program.
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--explain") {
      explain = true;
    } else if (args[i] == "--json") {
      as_json = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage_error("query", "unknown option '" + escaped(args[i]) + "'", kUsageLine);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() > 1) {
    return usage_error("query", "give at most one FILE", kUsageLine);
  }
  if (!files.empty()) {
    if (int status = start_from_stored(files[0], program)) return status;
  }
  // Steps over the "--". Without one, i is already at the end and the loop does nothing.
  for (++i; i < args.size(); ++i) program.push_back(args[i]);
  return print_resolution(program, explain, as_json);
}

void query_help() {
  std::printf(
      "%s\n\n"
      "Runs a settings block through the start-up resolution, in the current directory and\n"
      "environment, with ARG... as the program's command line: the block stored in FILE, an\n"
      "executable built with the library, or without FILE the one held in km5 itself. It\n"
      "prints one line per slot (N, NAME, VALUE) and one line per host setting\n"
      "(host, KEYWORD, VALUE), fields separated by tabs.\n\n"
      "  --explain   add a fourth field naming the source that set each slot last:\n"
      "              branded, cfg:FILE:LINE, log:FILE:LINE, env:NAME or arg:N\n"
      "  --json      one JSON object instead: \"slots\" (the objects of km5 show --json,\n"
      "              with \"source\") and \"host\" (KEYWORD: value)\n",
      kUsageLine);
}

}  // namespace km5tool
