// km5 diff: the settings stored in two executables, slot by slot, side by side; or a list of
// executables against a reference, one line each.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/filelist.h"
#include "tools/json.h"
#include "tools/listed.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr const char* kUsageLine =
    "usage: km5 diff A B [--all] [--json]\n"
    "       km5 diff REFERENCE FILE... [--json]\n"
    "       km5 diff REFERENCE --files-from LIST [-z] [--json]";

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

// The JSON object of a comparison; on one line (a list's) without the layout.
std::string json_of(const std::string& a_file, const std::vector<SlotView>& a,
                    const std::string& b_file, const std::vector<SlotView>& b, bool all, bool equal,
                    bool on_one_line = false) {
  const std::string first = on_one_line ? "" : "\n  ", next = on_one_line ? ", " : ",\n  ";
  std::string doc = "{" + json::text_member("a", a_file) + ", " + json::text_member("b", b_file) +
                    ", \"equal\": " + (equal ? "true" : "false") + ", \"slots\": [";
  const std::string* separator = &first;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool differs = !same_slot(a[i], b[i]);
    if (!differs && !all) continue;
    doc += *separator + "{\"number\": " + std::to_string(a[i].number) +
           ", \"differs\": " + (differs ? "true" : "false") + ", \"a\": {" +
           slot_json_members(a[i]) + "}, \"b\": {" + slot_json_members(b[i]) + "}}";
    separator = &next;
  }
  return doc + (separator == &next && !on_one_line ? "\n" : "") + "]}\n";
}

// One line for a file of a list: the same, or each slot that differs from the reference, with
// the reference's side first.
std::string list_line(const std::string& file, const std::vector<SlotView>& reference,
                      const std::vector<SlotView>& views) {
  std::string line = escaped(file) + ":";
  const char* separator = " differs: ";
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (same_slot(reference[i], views[i])) continue;
    const std::string& name = reference[i].name.empty() ? views[i].name : reference[i].name;
    line += separator + (name.empty() ? std::string("(free)") : escaped(name)) + " " +
            side(reference[i], views[i]) + " -> " + side(views[i], reference[i]);
    separator = ", ";
  }
  return line + (separator[0] == ',' ? "\n" : " same\n");
}

// A file that cannot be read is trouble (status 2 and up, as diff gives), never "they differ".
int read_views(const std::string& file, std::vector<SlotView>& views) {
  km5brand::StoredBlock block;
  // A status of 1 is raised to 2, while 5 stays 5. On failure views is left untouched.
  if (int status = read_stored_or_report(file, block)) return std::max(status, 2);
  views = slot_views(block);
  return 0;
}

// Every file of the list against the reference, which is read once: a line each (or a JSON
// object each), the summary, and the highest status (1 when one differs, 2 and up when one
// cannot be read).
int diff_list(const std::string& reference, const std::vector<std::string>& files, bool as_json) {
  std::vector<SlotView> ref;
  if (int status = read_views(reference, ref)) return status;
  return for_each_block(files, as_json, [&](const std::string& file, km5brand::StoredBlock& block) {
    const std::vector<SlotView> views = slot_views(block);
    const bool equal = std::equal(ref.begin(), ref.end(), views.begin(), same_slot);
    const std::string line = as_json ? json_of(reference, ref, file, views, false, equal, true)
                                     : list_line(file, ref, views);
    std::fputs(line.c_str(), stdout);
    return equal ? 0 : 1;
  });
}

}  // namespace

int diff_command(const Args& args) {
  bool all = false, as_json = false, options = true;
  std::vector<std::string> files;
  FileListOptions list;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string why;
    const int listed = options ? take_list_option(args, i, list, why) : 0;
    if (listed < 0) return usage_error("diff", why, kUsageLine);
    if (listed > 0) continue;
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--all") {
      all = true;
    } else if (options && a == "--json") {
      as_json = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return usage_error("diff", "unknown option '" + escaped(a) + "'", kUsageLine);
    } else {
      files.push_back(a);
    }
  }
  if (!list.from.empty() || files.size() > 2) {
    if (files.empty()) return usage_error("diff", "give the REFERENCE file", kUsageLine);
    if (!list.from.empty() && files.size() > 1) {
      return usage_error("diff", "give the files as arguments or with --files-from, not both",
                         kUsageLine);
    }
    if (all) return usage_error("diff", "--all takes two files, A and B", kUsageLine);
    std::vector<std::string> listed(files.begin() + 1, files.end());
    std::string why;
    if (!list.from.empty() && !read_file_list(list, listed, why)) {
      return usage_error("diff", why, kUsageLine);
    }
    return diff_list(files[0], listed, as_json);
  }
  if (files.size() != 2) return usage_error("diff", "give two files, A and B", kUsageLine);
  std::vector<SlotView> a, b;
  if (int status = read_views(files[0], a)) return status;
  if (int status = read_views(files[1], b)) return status;
  const bool equal = std::equal(a.begin(), a.end(), b.begin(), same_slot);
  if (as_json) {
    std::fputs(json_of(files[0], a, files[1], b, all, equal).c_str(), stdout);
  } else {
    print_table(files[0], a, files[1], b, all);
  }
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
      "A fleet against a reference: with more than one FILE, or --files-from LIST ('-'\n"
      "standard input; one name a line, or ended by zero bytes with -z/--null), each FILE is\n"
      "compared with REFERENCE and gets one line, \"FILE: same\" or \"FILE: differs: \" and\n"
      "each slot that differs with REFERENCE's value first (with --json one object a line,\n"
      "as above, with REFERENCE as a); a summary line ends the output.\n\n"
      "Exit status: 0 when the settings are equal, 1 when they differ (for a list: when one\n"
      "file differs), as diff gives; a file that cannot be read exits with the brander's code\n"
      "without its sign (2 and up; for a list the highest of the files'), 64 on usage errors.\n",
      kUsageLine);
}

}  // namespace km5tool
