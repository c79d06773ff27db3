// km5 show: the 28 slots stored in an executable, as a table or as JSON.
#include <cstdio>
#include <string>

#include "tools/commands.h"
#include "tools/json.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

void print_table(const std::string& file, const km5brand::StoredBlock& block) {
  std::printf("%s: %s, settings block at file offset %llu\n", escaped(file).c_str(),
              km5brand::format_name(block.format),
              static_cast<unsigned long long>(block.offset));
  std::printf("%3s  %-10s  %-14s  %-4s  %s\n", "No", "Name", "Kind", "Flag", "Value");
  for (const SlotView& v : slot_views(block)) {
    std::string flag = v.is_switch ? (v.flag ? "ON" : "OFF") : (v.flag ? "set" : "-");
    std::string value = v.is_switch ? "" : v.flag ? "\"" + escaped(v.value) + "\"" : "";
    char line[160];
    std::snprintf(line, sizeof line, "%3d  %-10s  %-14s  %-4s  ", v.number,
                  v.name.empty() ? "(free)" : escaped(v.name).c_str(), kind_name(v.kind),
                  flag.c_str());
    std::string text = line + value;
    std::printf("%s\n", std::string(host::drop_trailing_spaces(text)).c_str());
  }
}

void print_json(const std::string& file, const km5brand::StoredBlock& block) {
  std::printf("{%s, \"format\": %s, \"offset\": %llu, \"slots\": [\n",
              json::text_member("file", file).c_str(),
              json::quoted(km5brand::format_name(block.format)).c_str(),
              static_cast<unsigned long long>(block.offset));
  auto views = slot_views(block);
  for (std::size_t i = 0; i < views.size(); ++i) {
    const SlotView& v = views[i];
    std::string value = v.is_switch ? (v.flag ? "\"value\": \"ON\"" : "\"value\": \"OFF\"")
                        : v.flag    ? json::text_member("value", v.value)
                                    : "\"value\": null";
    std::printf("  {\"number\": %d, %s, \"kind\": %d, \"kind_name\": %s, \"flag\": %s, %s}%s\n",
                v.number, json::text_member("name", v.name).c_str(), v.kind,
                json::quoted(kind_name(v.kind)).c_str(), v.flag ? "true" : "false", value.c_str(),
                i + 1 < views.size() ? "," : "");
  }
  std::printf("]}\n");
}

}  // namespace

int show_command(const Args& args) {
  bool json = false;
  std::vector<std::string> files;
  bool options = true;
  for (const auto& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--json") {
      json = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "km5: show: unknown option '%s'\n", escaped(a).c_str());
      std::fprintf(stderr, "usage: km5 show FILE [--json]\n");
      return kUsage;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) {
    std::fprintf(stderr, "usage: km5 show FILE [--json]\n");
    return kUsage;
  }
  km5brand::StoredBlock block;
  if (int status = read_stored_or_report(files[0], block)) return status;
  json ? print_json(files[0], block) : print_table(files[0], block);
  return 0;
}

void show_help() {
  std::printf(
      "usage: km5 show FILE [--json]\n\n"
      "Prints the 28 settings stored in FILE, a DOS or ELF executable built with the library:\n"
      "number, name, kind, flag and value of each slot (SERIAL shown unscrambled). These are\n"
      "the values the program starts from; see km5 query FILE for what it would receive here.\n\n"
      "  --json   one JSON object with a \"slots\" array, for scripts; a name or value\n"
      "           that is not UTF-8 is null, with its bytes in hex in \"name_hex\" or\n"
      "           \"value_hex\"\n");
}

}  // namespace km5tool
