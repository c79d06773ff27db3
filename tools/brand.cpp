// km5 brand: stamps keyword/value pairs into executables through the brander (or takes values
// out) and shows what changed, or says in plain words why nothing was. One file, or a list of
// them, each branded on its own with its own result.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "brander/brand.h"
#include "brander/pairs.h"
#include "host/file/replace.h"
#include "host/text.h"
#include "tools/brand_from.h"
#include "tools/brand_pairs.h"
#include "tools/brand_report.h"
#include "tools/commands.h"
#include "tools/filelist.h"
#include "tools/stored.h"
#include "tools/workers.h"

namespace km5tool {
namespace {

constexpr const char* kUsageLine =
    "usage: km5 brand FILE... [KEYWORD=VALUE...] [--unset KEYWORD]... [--new] [--dry-run]\n"
    "                 [--output NEW] [--id ID] [--touch] [-q] [--files-from LIST [-z]] [-j N]\n"
    "       km5 brand FILE... --from SOURCE [--dry-run] [--output NEW] [--id ID] [--touch] [-q]\n"
    "                 [--files-from LIST [-z]] [-j N]";

struct Request {
  std::vector<std::string> files;
  std::vector<WrittenPair> pairs;  // pairs and unsets, in the order they were given
  std::string id, output;
  std::string from;  // the program whose settings every FILE gets; "" when the pairs are given
  bool have_id = false, touch = false, add = false, dry_run = false, quiet = false;
  FileListOptions list;
  int jobs = 0;  // 0: chosen by the number of files
};

int usage_error(const std::string& why) {
  std::fprintf(stderr, "km5: brand: %s\n%s\n", why.c_str(), kUsageLine);
  return kUsage;
}

// The value of an option that takes one, as getopt reads it: "--name VALUE" or "--name=VALUE",
// "-x VALUE" or "-xVALUE"; args[i] is left on the last word it used. 1 taken, 0 not this
// option, -1 its value is missing.
int option_value(const Args& args, std::size_t& i, const char* name, std::string& value) {
  const std::string& a = args[i];
  const bool is_short = name[1] != '-';
  const std::string joined = is_short ? std::string(name) : std::string(name) + "=";
  if (a.rfind(joined, 0) == 0 && (!is_short || a.size() > joined.size())) {
    value = a.substr(joined.size());
    return 1;
  }
  if (a != name) return 0;
  if (i + 1 >= args.size()) return -1;
  value = args[++i];
  return 1;
}

int read_jobs(const std::string& text, int& jobs) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 1 || n > 64) {
    return usage_error("--jobs takes a number from 1 to 64, not '" + escaped(text) + "'");
  }
  jobs = static_cast<int>(n);
  return 0;
}

// A positional word, or an unset, where it stood among the arguments.
struct Word {
  std::string text;
  bool unset;
};

// Options anywhere among the words (until "--"); the other words, and the unsets, in words.
int read_options(const Args& args, Request& request, std::vector<Word>& words) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value, why;
    int taken = 0;
    if (!options || a.size() < 2 || a[0] != '-') {
      words.push_back({a, false});
    } else if (a == "--") {
      options = false;
    } else if (a == "--touch") {
      request.touch = true;
    } else if (a == "--new") {
      request.add = true;
    } else if (a == "--dry-run" || a == "-n") {
      request.dry_run = true;
    } else if (a == "--quiet" || a == "-q") {
      request.quiet = true;
    } else if ((taken = option_value(args, i, "--id", value)) != 0) {
      if (taken < 0) return usage_error("--id needs a value");
      request.id = value;
      request.have_id = true;
    } else if ((taken = option_value(args, i, "--unset", value)) != 0) {
      if (taken < 0) return usage_error("--unset needs a KEYWORD");
      words.push_back({value, true});
    } else if ((taken = option_value(args, i, "--output", value)) != 0 ||
               (taken = option_value(args, i, "-o", value)) != 0) {
      if (taken < 0 || value.empty()) return usage_error("--output needs a file name");
      request.output = value;
    } else if ((taken = option_value(args, i, "--from", value)) != 0) {
      if (taken < 0 || value.empty()) return usage_error("--from needs the SOURCE program");
      request.from = value;
    } else if ((taken = option_value(args, i, "--jobs", value)) != 0 ||
               (taken = option_value(args, i, "-j", value)) != 0) {
      if (taken < 0) return usage_error("--jobs needs a number");
      if (int status = read_jobs(value, request.jobs)) return status;
    } else if ((taken = take_list_option(args, i, request.list, why)) != 0) {
      if (taken < 0) return usage_error(why);
    } else {
      return usage_error("unknown option '" + escaped(a) + "'");
    }
  }
  return 0;
}

bool is_pair_word(const std::string& w) { return w.find_first_of("=:") != std::string::npos; }

std::string as_given(const WrittenPair& p) {
  return p.pair.unset ? "--unset " + escaped(p.written) : "'" + escaped(p.written) + "'";
}

// Two operations on one keyword would leave it to their order which one wins (or, for an unset
// and a pair, whether the keyword is branded at all): that can only be a slip.
int refuse_second_operations(const std::vector<WrittenPair>& pairs) {
  std::map<std::string, const WrittenPair*> seen;
  for (const WrittenPair& p : pairs) {
    const std::string name = km5brand::keyword_name(p.pair.keyword);
    if (name.empty()) continue;  // the brander's own refusal says more
    auto [first, fresh] = seen.emplace(name, &p);
    if (fresh) continue;
    return usage_error("two operations on the keyword " + escaped(name) + " (" +
                       as_given(*first->second) + " and " + as_given(p) +
                       "); give each keyword once");
  }
  return 0;
}

// The files first (the first word always, then every word up to the first KEYWORD=VALUE), then
// KEYWORD=VALUE or KEYWORD:VALUE words; with --files-from every word is a pair; with --from there
// are no pairs.
int read_words(const std::vector<Word>& words, Request& request) {
  bool files = request.list.from.empty();
  for (const Word& w : words) {
    if (!request.from.empty() &&
        (w.unset || !files || (!request.files.empty() && is_pair_word(w.text)))) {
      return usage_error("--from gives all the pairs; give no KEYWORD=VALUE or --unset with it");
    }
    if (w.unset) {
      request.pairs.push_back({{w.text, "", true}, w.text});
      continue;
    }
    if (files && (request.files.empty() || !is_pair_word(w.text))) {
      request.files.push_back(w.text);
      continue;
    }
    files = false;
    std::size_t cut = w.text.find_first_of("=:");
    if (cut == std::string::npos) {
      return usage_error("'" + escaped(w.text) + "' is not KEYWORD=VALUE (or KEYWORD:VALUE); " +
                         "files come before the pairs");
    }
    request.pairs.push_back({{w.text.substr(0, cut), w.text.substr(cut + 1)}, w.text});
  }
  if (request.list.from.empty() && request.files.empty()) return usage_error("give a FILE");
  if (!request.list.from.empty() && !request.files.empty()) {
    return usage_error("give the files as arguments or with --files-from, not both");
  }
  if (request.pairs.empty() && request.from.empty()) {
    return usage_error("give at least one KEYWORD=VALUE or --unset KEYWORD");
  }
  return refuse_second_operations(request.pairs);
}

int read_request(const Args& args, Request& request) {
  std::vector<Word> words;
  if (int status = read_options(args, request, words)) return status;
  if (int status = read_words(words, request)) return status;
  if (!request.list.from.empty()) {
    std::string why;
    if (!read_file_list(request.list, request.files, why)) return usage_error(why);
  }
  if (!request.output.empty() && (request.files.size() != 1 || !request.list.from.empty())) {
    return usage_error("--output takes one FILE");
  }
  if (!request.from.empty()) {
    if (request.add) return usage_error("--from brings its user keywords by name; leave --new out");
    // The source's user keywords are names it holds, not typos: a target without them gets them.
    request.add = true;
    return pairs_from(request.from, request.pairs);
  }
  return 0;
}

// A control byte in a keyword or value can only be a slip (a pasted tab or line end, a terminal
// sequence): no settings source carries one, and the program would pass it on to its host as
// part of a path or name. Says which, or "".
std::string control_byte(const km5brand::Pair& p) {
  for (const auto* part : {&p.keyword, &p.value}) {
    for (unsigned char c : *part) {
      if (!host::is_control_byte(c)) continue;
      return std::string(part == &p.keyword ? "the keyword" : "the value") +
             " holds the control byte " + host::hex_byte(c);
    }
  }
  return "";
}

int refuse_control_bytes(const Request& request) {
  for (std::size_t n = 0; n < request.pairs.size(); ++n) {
    if (std::string why = control_byte(request.pairs[n].pair); !why.empty()) {
      return report_failure(pair_head(n + 1, request.pairs[n]) + why + "; nothing was written",
                            km5brand::Code::kInvalidPair);
    }
  }
  return 0;
}

BrandRun run_of(const Request& request) {
  BrandRun run;
  run.pairs = request.pairs;
  run.id = request.id;
  run.output = request.output;
  run.have_id = request.have_id;
  run.touch = request.touch;
  run.add = request.add;
  run.dry_run = request.dry_run;
  return run;
}

// The many-files form: one line a file, failures on standard error, then the summary. Pairs
// that no file could take are refused once, before the first file.
int brand_list(const Request& request, const BrandRun& run) {
  if (auto refusal = refused_for_every_file(run)) {
    return report_failure(refusal->message, refusal->code);
  }
  host::list_directories_once(true);  // a list often holds a whole directory
  const int jobs = request.jobs ? request.jobs : default_jobs(request.files.size());
  auto outcomes = run_in_workers(request.files.size(), jobs, [&](std::size_t i) {
    return brand_one(request.files[i], run, true);
  });
  Tally tally;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    Outcome o = outcomes[i] ? *outcomes[i] : lost_outcome(request.files[i]);
    tally.count(o);
    if (!request.quiet) std::fputs(o.out.c_str(), stdout);
    std::fputs(o.err.c_str(), stderr);
  }
  if (!request.quiet) std::printf("%s\n", tally.summary(request.dry_run).c_str());
  return tally.worst;
}

}  // namespace

int brand_command(const Args& args) {
  Request request;
  if (int status = read_request(args, request)) return status;
  if (int status = refuse_control_bytes(request)) return status;
  const BrandRun run = run_of(request);
  if (request.files.size() > 1 || !request.list.from.empty()) return brand_list(request, run);
  Outcome o = brand_one(request.files[0], run, false);
  if (!request.quiet) std::fputs(o.out.c_str(), stdout);
  std::fputs(o.err.c_str(), stderr);
  return o.status;
}

void brand_help() {
  std::printf(
      "%s\n\n"
      "Writes new settings into FILE, an executable built with the library, all or nothing:\n"
      "on any failure FILE is left as it was. One brand of a file at a time: FILE is locked\n"
      "(a lock held by another brand is waited for 5 seconds). The changed bytes are written\n"
      "into FILE itself behind a journal beside it, so FILE keeps its inode, links and\n"
      "metadata; a running program, which cannot be written, gets a changed copy renamed\n"
      "over it. A symbolic link is followed. The values take effect the next time the\n"
      "program starts.\n\n"
      "  KEYWORD=VALUE    a slot name (F, SWAPPATH, EVAR, SERIAL...) or a user keyword that\n"
      "                   FILE holds, and its value; ':' may stand for '='; keywords and\n"
      "                   values are upper-cased; switches take ON or OFF\n"
      "  --new            let a KEYWORD that names no slot become a new user keyword (without\n"
      "                   it such a keyword is refused, with the nearest name, so that a typo\n"
      "                   costs nothing)\n"
      "  --unset KEYWORD  take the value out: the slot as a freshly built program holds it\n"
      "                   (no value, a switch OFF; EVAR, USERID and LOGFILE their shipped\n"
      "                   values); a user keyword is removed and the later ones move up a\n"
      "                   slot (each slot they leave or take is listed)\n"
      "  -n, --dry-run    print what would change and write nothing; the exit status is the\n"
      "                   brand's\n"
      "  -o, --output NEW write the branded program to NEW (replaced whole if it exists, with\n"
      "                   FILE's mode, set-id bits only when FILE is yours) and leave FILE\n"
      "                   as it is\n"
      "  --id ID          the brand identifier; by default the name of FILE's first user\n"
      "                   keyword (see km5 show), which it must equal\n"
      "  --touch          let the file's modification time change (kept by default)\n"
      "  --from SOURCE    give FILE the settings stored in SOURCE: every slot SOURCE holds\n"
      "                   set, each switch ON or OFF, each user keyword by its name (added\n"
      "                   where FILE lacks it); a slot SOURCE leaves unset keeps FILE's value.\n"
      "                   No KEYWORD=VALUE or --unset goes with it\n"
      "  -q, --quiet      print nothing on success; failures are still told\n\n"
      "Many files: the first word is a file, and so is every word before the first\n"
      "KEYWORD=VALUE; or --files-from LIST reads the names from LIST ('-' standard input), one\n"
      "a line, or ended by zero bytes with -z/--null (find -print0). Each file is branded on\n"
      "its own, under its own lock, and gets one line: branded with what changed, unchanged,\n"
      "or why not (on standard error); a summary follows, and the exit status is the highest\n"
      "of the files'. -j/--jobs N brands in N processes at once (by default as many as the\n"
      "list is worth, at most 16), so that their flushes to the disk go together. An empty\n"
      "list is nothing to do: the summary, and status 0.\n\n"
      "On success prints each slot whose name or value changed (as km5 diff of the file before\n"
      "and after lists them) with its old and new value; one keyword takes one operation a\n"
      "brand. On failure prints the reason and exits with the brander's result code without\n"
      "its sign:\n"
      "  2 cannot open, 3 not an executable, 4 no memory, 5 read failed, 6 no settings block,\n"
      "  7 write failed, 8 wrong identifier, 9 user keywords full, 10 pair refused.\n"
      "Usage errors exit with 64.\n",
      kUsageLine);
}

}  // namespace km5tool
