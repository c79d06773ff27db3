// km5 show: the 28 slots stored in an executable, as a table or as JSON.
#include <cstdio>
#include <string>

#include "tools/commands.h"
#include "tools/export.h"
#include "tools/filelist.h"
#include "tools/json.h"
#include "tools/listed.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

// Prints the stored slots of one file or of many, without running the start-up resolution.
// show_command first reads all arguments into a format and a file list, then takes one of two
// ways. A list goes through for_each_block, which reads the files, tells failures and ends with a
// summary; a single file is read here and handed to the printer of its format. The table and JSON
// printers serve both ways, and all formats work from the same slot views.
constexpr const char* kShowUsage =
    "usage: km5 show FILE... [--json | --format FORMAT] [--files-from LIST [-z]]";

void print_table(const std::string& file, const km5brand::StoredBlock& block) {
  std::printf("%s: %s, settings block at file offset %llu\n", escaped(file).c_str(),
              km5brand::format_name(block.format),
              static_cast<unsigned long long>(block.offset));
  std::printf("%3s  %-10s  %-14s  %-4s  %s\n", "No", "Name", "Kind", "Flag", "Value");
  for (const SlotView& v : slot_views(block)) {
    // For a switch the flag is the value itself; for other kinds it only tells whether a value is
    // present.
    std::string flag = v.is_switch ? (v.flag ? "ON" : "OFF") : (v.flag ? "set" : "-");
    // The quotes keep a set but empty text, shown as "", apart from a slot that is not set, which
    // shows nothing.
    std::string value = v.is_switch ? "" : v.flag ? "\"" + escaped(v.value) + "\"" : "";
    char line[160];
    // The fixed columns take 39 characters when no field is wider than its column. snprintf cuts
    // an overlong line at the buffer's end, and the value is joined on afterwards so that its
    // length is not limited here.
    std::snprintf(line, sizeof line, "%3d  %-10s  %-14s  %-4s  ", v.number,
                  v.name.empty() ? "(free)" : escaped(v.name).c_str(), kind_name(v.kind),
                  flag.c_str());
    std::string text = line + value;
    // A switch or an unset slot would otherwise end in column padding. A value's own end is
    // shielded by its closing quote.
    std::printf("%s\n", std::string(host::drop_trailing_spaces(text)).c_str());
  }
}

// The JSON object of a block; one_line for a list of files, one object a line.
void print_json(const std::string& file, const km5brand::StoredBlock& block, bool one_line = false) {
  // On one line the layout line ends and indents vanish; only the line end after the closing brace
  // stays, which separates one file's object from the next.
  const char* nl = one_line ? "" : "\n";
  const char* indent = one_line ? "" : "  ";
  std::printf("{%s, \"format\": %s, \"offset\": %llu, \"slots\": [%s",
              json::text_member("file", file).c_str(),
              json::quoted(km5brand::format_name(block.format)).c_str(),
              static_cast<unsigned long long>(block.offset), nl);
  auto views = slot_views(block);
  for (std::size_t i = 0; i < views.size(); ++i) {
    // No comma after the last slot, since JSON does not allow one there.
    std::printf("%s{%s}%s%s", indent, slot_json_members(views[i]).c_str(),
                i + 1 < views.size() ? (one_line ? ", " : ",") : "", nl);
  }
  std::printf("]}\n");
}

// Many files: each table after a blank line, or one JSON object a line; a file that cannot be
// read is told and counted, and the summary ends the output.
int show_list(const std::vector<std::string>& files, bool json) {
  return for_each_block(files, json, [&](const std::string& file, km5brand::StoredBlock& block) {
    if (json) {
      print_json(file, block, true);
    } else {
      print_table(file, block);
      std::printf("\n");
    }
    // Printing a block counts as success. Files that could not be read never get here;
    // for_each_block gives them their status.
    return 0;
  });
}

}  // namespace

int show_command(const Args& args) {
  std::string format = "table";
  std::vector<std::string> files;
  FileListOptions list;
  // Turned off by "--": after it every argument is a file name, so "show -- --json" reads a file
  // called --json.
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Bound before i moves, so a still names the option after its value has been taken from the
    // next argument.
    const std::string& a = args[i];
    std::string why;
    int listed = options ? take_list_option(args, i, list, why) : 0;
    if (listed < 0) return usage_error("show", why, kShowUsage);
    if (listed > 0) continue;
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--json") {
      format = "json";
    } else if (options && (a == "--format" || a.starts_with("--format="))) {
      // Must come before the ++i below, which would otherwise read past the last argument.
      if (a == "--format" && i + 1 == args.size()) {
        return usage_error("show", "--format needs table, json, cfg or shell", kShowUsage);
      }
      // "--format=" is 9 characters, so "--format=json" leaves "json", and "--format=" leaves an
      // empty text that is refused as unknown. The last format option given wins, --json included.
      format = a == "--format" ? args[++i] : a.substr(9);
      if (format != "table" && format != "json" && format != "cfg" && format != "shell") {
        return usage_error("show", "unknown format '" + escaped(format) + "'", kShowUsage);
      }
    } else if (options && a.size() > 1 && a[0] == '-') {
      // A lone "-" is not an option and goes into the files as a name.
      return usage_error("show", "unknown option '" + escaped(a) + "'", kShowUsage);
    } else {
      files.push_back(a);
    }
  }
  // Any --files-from means list output, even when the list holds a single name, so the summary
  // does not depend on how many names it has.
  if (!list.from.empty() || files.size() > 1) {
    if (format == "cfg" || format == "shell") {
      return usage_error("show", "--format " + format + " takes one FILE", kShowUsage);
    }
    if (!list.from.empty() && !files.empty()) {
      return usage_error("show", "give the files as arguments or with --files-from, not both",
                         kShowUsage);
    }
    std::string why;
    // files is still empty here, as the check above made sure, so it ends up with the list's names
    // alone.
    if (!list.from.empty() && !read_file_list(list, files, why)) {
      return usage_error("show", why, kShowUsage);
    }
    return show_list(files, format == "json");
  }
  if (files.size() != 1) {
    return usage_error("show", files.empty() ? "no FILE given" : "give one FILE", kShowUsage);
  }
  km5brand::StoredBlock block;
  if (int status = read_stored_or_report(files[0], block)) return status;
  // These two printers give their own exit status, because they may have to leave values out; the
  // table and JSON forms end with 0.
  if (format == "cfg") return print_cfg(files[0], slot_views(block));
  if (format == "shell") return print_shell(slot_views(block));
  format == "json" ? print_json(files[0], block) : print_table(files[0], block);
  return 0;
}

void show_help() {
  std::printf(
      "%s\n\n"
      "Prints the 28 settings stored in FILE, a DOS or ELF executable built with the library:\n"
      "number, name, kind, flag and value of each slot (SERIAL shown unscrambled). These are\n"
      "the values the program starts from; see km5 query FILE for what it would receive here.\n\n"
      "  --json   one JSON object with a \"slots\" array, for scripts; a name or value\n"
      "           that is not UTF-8 is null, with its bytes in hex in \"name_hex\" or\n"
      "           \"value_hex\"\n"
      "  --format table|json|cfg|shell\n"
      "           table (the default), json (as --json), cfg: a configuration file (CR LF)\n"
      "           that gives these values when a program reads it, shell: NAME='VALUE'\n"
      "           lines safe to eval for any bytes. Both give only the slots that are set\n"
      "           (switches ON or OFF). What no configuration file carries (SERIAL,\n"
      "           CFGFILE, the text of EVAR and USERID) stands in a comment; a value the\n"
      "           form cannot carry (a space or lower-case letter in cfg, a name that is\n"
      "           not a shell name) is left out, named on standard error, and the exit\n"
      "           status is 1.\n"
      "  --files-from LIST, -z\n"
      "           many files: the names in LIST ('-' standard input), one a line or\n"
      "           ended by zero bytes with -z; several FILE arguments do the same. Each\n"
      "           table follows a blank line, or each JSON object stands on one line (one\n"
      "           {\"file\", \"error\", \"code\", \"status\"} for a file that cannot be\n"
      "           read); a summary line ends the output, and the exit status is the\n"
      "           highest of the files'.\n",
      kShowUsage);
}

}  // namespace km5tool
