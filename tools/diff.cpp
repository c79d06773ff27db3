// km5 diff: the settings stored in two executables, slot by slot, side by side.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/json.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr const char* kUsageLine = "usage: km5 diff A B [--all] [--json]";

// A side of a slot as the table shows it: the name and kind too where the two sides differ in
// them, so that a renamed user keyword or a damaged kind byte shows.
std::string side(const SlotView& v, const SlotView& other) {
  // Name and kind are compared apart, so a slot whose name alone differs shows no kind. For names
  // "ONE" and "TWO" of one kind, this side gives "ONE " and then its value.
  std::string shown;
  if (v.name != other.name) shown += (v.name.empty() ? "(free)" : escaped(v.name)) + " ";
  if (v.kind != other.kind) shown += std::string("(") + kind_name(v.kind) + ") ";
  return shown + shown_value(v);
}

void print_table(const std::string& a_file, const std::vector<SlotView>& a,
                 const std::string& b_file, const std::vector<SlotView>& b, bool all) {
  std::printf("%3s  %-10s  %-36s  %s\n", "No", "Name", escaped(a_file).c_str(),
              escaped(b_file).c_str());
  // One index serves both sides, so b must hold at least as many slots as a, in the same order.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool differs = !same_slot(a[i], b[i]);
    if (!differs && !all) continue;
    // The name comes from A unless the slot is free there. With A free and B named "ONE", the
    // column shows ONE, A's side begins with "(free)" and B's with "ONE".
    const std::string& name = a[i].name.empty() ? b[i].name : a[i].name;
    std::printf("%3d  %-10s  %-36s  %s%s\n", a[i].number,
                name.empty() ? "(free)" : escaped(name).c_str(), side(a[i], b[i]).c_str(),
                side(b[i], a[i]).c_str(), differs ? "" : "  (same)");
  }
}

void print_json(const std::string& a_file, const std::vector<SlotView>& a,
                const std::string& b_file, const std::vector<SlotView>& b, bool all, bool equal) {
  std::printf("{%s, %s, \"equal\": %s, \"slots\": [", json::text_member("a", a_file).c_str(),
              json::text_member("b", b_file).c_str(), equal ? "true" : "false");
  // The separator also records whether a slot has been printed: it starts as a bare line break and
  // gains its comma after the first. If nothing was printed, the closing line adds no break and
  // the list comes out as [].
  const char* separator = "\n";
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool differs = !same_slot(a[i], b[i]);
    if (!differs && !all) continue;
    std::printf("%s  {\"number\": %d, \"differs\": %s, \"a\": {%s}, \"b\": {%s}}", separator,
                a[i].number, differs ? "true" : "false", slot_json_members(a[i]).c_str(),
                slot_json_members(b[i]).c_str());
    separator = ",\n";
  }
  std::printf("%s]}\n", separator[0] == ',' ? "\n" : "");
}

// A file that cannot be read is trouble (status 2 and up, as diff gives), never "they differ".
int read_views(const std::string& file, std::vector<SlotView>& views) {
  km5brand::StoredBlock block;
  // A status of 1 is raised to 2, while 5 stays 5. On failure views is left untouched.
  if (int status = read_stored_or_report(file, block)) return std::max(status, 2);
  views = slot_views(block);
  return 0;
}

}  // namespace

int diff_command(const Args& args) {
  bool all = false, as_json = false, options = true;
  std::vector<std::string> files;
  // Options may stand before, between or after the files, until "--" makes everything after it a
  // file name.
  for (const auto& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--all") {
      all = true;
    } else if (options && a == "--json") {
      // A lone "-" is not an option here, as the next test asks for more than one character; it is
      // taken as a file name.
      as_json = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return usage_error("diff", "unknown option '" + escaped(a) + "'", kUsageLine);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    return usage_error("diff", files.size() < 2 ? "give two files, A and B" : "give only two files",
                       kUsageLine);
  }
  std::vector<SlotView> a, b;
  // A is read first and its failure ends the command, so if neither file can be read the status is
  // the one for A, and nothing is printed on standard output.
  if (int status = read_views(files[0], a)) return status;
  if (int status = read_views(files[1], b)) return status;
  // The walk is bounded by a alone and relies on slot_views giving both sides the same number of
  // slots. It covers all slots whatever --all says, so that option changes what is printed but not
  // the exit status.
  const bool equal = std::equal(a.begin(), a.end(), b.begin(), same_slot);
  as_json ? print_json(files[0], a, files[1], b, all, equal)
          : print_table(files[0], a, files[1], b, all);
  return equal ? 0 : 1;
}

void diff_help() {
  std::printf(
      "%s\n\n"
      "Compares the 28 settings stored in two executables built with the library (the slots\n"
      "that km5 show prints) and prints those that differ, side by side: number, name, the\n"
      "value in A and the value in B. A user keyword named differently, or a kind byte that\n"
      "differs, shows with its name or kind on each side.\n\n"
      "  --all    print every slot, the equal ones marked (same)\n"
      "  --json   one JSON object {\"a\", \"b\", \"equal\", \"slots\": [{\"number\", \"differs\",\n"
      "           \"a\", \"b\"}]}, each side a slot object of km5 show --json\n\n"
      "Exit status: 0 when the settings are equal, 1 when they differ, as diff gives; a file\n"
      "that cannot be read exits with the brander's code without its sign (2 and up), 64 on\n"
      "usage errors.\n",
      kUsageLine);
}

}  // namespace km5tool
