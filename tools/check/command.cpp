// km5 check: run the stored block through the start-up resolution, here and now, and tell for
// every source what it offered and what became of each entry.
#include <cstdio>
#include <string>

#include "host/env.h"
#include "host/startup.h"
#include "host/text.h"
#include "settings/observer.h"
#include "settings/refblock.h"
#include "tools/check/fates.h"
#include "tools/check/json_printer.h"
#include "tools/check/record.h"
#include "tools/check/sources.h"
#include "tools/check/text_printer.h"
#include "tools/commands.h"
#include "tools/filelist.h"
#include "tools/listed.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr const char* kUsageLine =
    "usage: km5 check [FILE...] [--json] [--files-from LIST [-z]] [-- ARG...]";

Branded branded_slots() {
  Branded b;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    auto& slot = b[static_cast<std::size_t>(i)];
    slot.flag = km5::slot_flag(i);
    bool is_switch = km5::slot_is_switch(i);
    if (slot.flag && !is_switch) {
      slot.text = shown_text(km5::slot_text(i));
    }
  }
  return b;
}

// Resolves the block in memory with program as the command line and tells the account to sink
// as it goes; gives the exit status.
int checked(const std::string& block, const std::vector<std::string>& program, AccountSink& sink) {
  Branded branded = branded_slots();
  Recorder recorder;
  {
    km5::ScopedObserver watching(recorder);
    host::set_args(program);
    host::run_initializers();
    host::read_settings();
  }
  // SERIAL is kept scrambled in the block until the resolution restores it.
  if (branded[km5::SERIAL].flag) branded[km5::SERIAL].text = km5::slot_text(km5::SERIAL);
  const std::vector<SourceRecord> records = recorder.take();
  return account_status(tell_account(block, branded, records, program, sink));
}

// The account printed to standard output as it is told, as text or as one JSON document on one
// line (the same for one file as for each of a list); gives the exit status.
int print_checked(const std::string& block, const std::vector<std::string>& program, bool json) {
  if (!json) {
    TextPrinter printer(stdout);
    return checked(block, program, printer);
  }
  std::string doc;
  JsonPrinter printer(doc);
  int status = checked(block, program, printer);
  std::printf("%s\n", one_line(std::move(doc)).c_str());
  return status;
}

// The account is of a run here and now, by the caller; a program that lends its runs privileges
// runs differently for the users it lends them to, and the note says how.
void note_privileges(const std::string& file) {
  std::fprintf(
      stderr,
      "km5: note: %s is set-id or has a file capability: run by a user it lends privileges "
      "to, it takes nothing from the variable, the user id's variable or the arguments, "
      "and reads only files named from /\n",
      escaped(file).c_str());
}

int usage_error(const std::string& why) { return km5tool::usage_error("check", why, kUsageLine); }

// Many files, each block resolved in turn with the same command line: one account after another
// (a JSON document a line), a file that cannot be read told and counted, then the summary.
int check_list(const std::vector<std::string>& files, bool json, const Args& arguments) {
  return for_each_block(files, json, [&](const std::string& file, km5brand::StoredBlock& block) {
    std::vector<std::string> program{file};
    program.insert(program.end(), arguments.begin(), arguments.end());
    km5::load_stored_body(block.body());
    if (block.lends_privileges) note_privileges(file);
    int status = print_checked(file, program, json);
    if (!json) std::printf("\n");
    return status;
  });
}

}  // namespace

int check_command(const Args& args) {
  bool json = false;
  std::vector<std::string> files;
  FileListOptions list;
  std::size_t i = 0;
  for (; i < args.size() && args[i] != "--"; ++i) {
    std::string why;
    int listed = take_list_option(args, i, list, why);
    if (listed < 0) return usage_error(why);
    if (listed > 0) continue;
    if (args[i] == "--json") {
      json = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage_error("unknown option '" + escaped(args[i]) + "'");
    } else {
      files.push_back(args[i]);
    }
  }
  if (!list.from.empty() || files.size() > 1) {
    if (!list.from.empty() && !files.empty()) {
      return usage_error("give the files as arguments or with --files-from, not both");
    }
    std::string why;
    if (!list.from.empty() && !read_file_list(list, files, why)) {
      return usage_error(why);
    }
    return check_list(
        files, json,
        Args(args.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, args.size())), args.end()));
  }
  std::vector<std::string> program{"km5"};
  if (!files.empty()) {
    bool lends = false;
    if (int status = start_from_stored(files[0], program, &lends)) return status;
    if (lends) note_privileges(files[0]);
  }
  for (++i; i < args.size(); ++i) program.push_back(args[i]);
  return print_checked(files.empty() ? "km5" : files[0], program, json);
}

void check_help() {
  std::printf(
      "%s\n\n"
      "Runs a settings block through the start-up resolution, as km5 query does (the block\n"
      "stored in FILE, or without FILE the one held in km5 itself), in the current directory and\n"
      "environment with ARG... as the program's command line, and prints every source in the\n"
      "order the resolution met it: the branded values, each configuration file, the user log,\n"
      "the variable named by EVAR and each \"//\" argument, with whether it was read and why\n"
      "not, and under it each entry it holds (line or position) with what became of it.\n\n"
      "  --json   the same as one JSON document on one line\n"
      "  --files-from LIST, -z\n"
      "           many files: the names in LIST ('-' standard input), one a line or ended\n"
      "           by zero bytes with -z; several FILE arguments do the same. Each account\n"
      "           follows a blank line, or each JSON document stands on one line (one\n"
      "           {\"file\", \"error\", \"code\", \"status\"} for a file that cannot be read);\n"
      "           a summary line ends the output, and the exit status is the highest of\n"
      "           the files'.\n\n"
      "The entry that set each slot last is the one km5 query --explain names, at the line of its\n"
      "keyword. A keyword that names no slot gets the nearest name when exactly one is within one\n"
      "edit (two for names of four or more characters). Lines end in CR LF: a file of LF line\n"
      "ends is the one entry the resolution reads, and is passed over.\n\n"
      "Exit status: 0 when nothing was passed over, 1 when an entry was passed over (not a slot\n"
      "name, unusable, cut, a duplicate, not allowed from its source, a file of LF lines), a\n"
      "number was applied that the host reads as another, or a named file was not read (the\n"
      "shipped user log, which nobody named, may be absent), 64 on usage errors, 2 to 8 as\n"
      "km5 show when FILE's block cannot be read.\n",
      kUsageLine);
}

}  // namespace km5tool
