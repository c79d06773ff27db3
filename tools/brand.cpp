// km5 brand: stamps keyword/value pairs into an executable through the brander and shows what
// changed, or says in plain words why nothing was.
#include <cstdio>
#include <cstring>
#include <string>

#include "brander/brand.h"
#include "brander/causes.h"
#include "host/text.h"
#include "tools/commands.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr const char* kUsageLine = "usage: km5 brand FILE KEYWORD=VALUE... [--id ID] [--touch]";

// A pair as the brander takes it, and as the user wrote it (for messages).
struct WrittenPair {
  km5brand::Pair pair;
  std::string written;
};

struct Request {
  std::string file;
  std::vector<WrittenPair> pairs;
  std::string id;
  bool have_id = false, touch = false;
};

int usage_error(const std::string& why) {
  std::fprintf(stderr, "km5: brand: %s\n%s\n", why.c_str(), kUsageLine);
  return kUsage;
}

// Options anywhere among the words (until "--"); the other words in positional.
int read_options(const Args& args, Request& request, std::vector<std::string>& positional) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--touch") {
      request.touch = true;
    } else if (options && a == "--id") {
      if (i + 1 >= args.size()) return usage_error("--id needs a value");
      request.id = args[++i];
      request.have_id = true;
    } else if (options && a.rfind("--id=", 0) == 0) {
      request.id = a.substr(5);
      request.have_id = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option '" + escaped(a) + "'");
    } else {
      positional.push_back(a);
    }
  }
  return 0;
}

// FILE, then KEYWORD=VALUE or KEYWORD:VALUE words.
int read_pairs(const std::vector<std::string>& positional, Request& request) {
  if (positional.size() < 2) return usage_error("give a FILE and at least one KEYWORD=VALUE");
  request.file = positional[0];
  for (std::size_t i = 1; i < positional.size(); ++i) {
    const std::string& w = positional[i];
    std::size_t cut = w.find_first_of("=:");
    if (cut == std::string::npos) {
      return usage_error("'" + escaped(w) + "' is not KEYWORD=VALUE (or KEYWORD:VALUE)");
    }
    request.pairs.push_back({{w.substr(0, cut), w.substr(cut + 1)}, w});
  }
  return 0;
}

std::string pair_head(std::size_t number, const WrittenPair& p) {
  return "pair " + std::to_string(number) + " '" + escaped(p.written) + "': ";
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

// The brander's cause, with the failed pair shown as it was written and km5's advice added.
std::string failure_message(const km5brand::Result& r, const Request& request) {
  std::string message = escaped(r.cause);
  if (r.pair > 0 && static_cast<std::size_t>(r.pair) <= request.pairs.size()) {
    const WrittenPair& p = request.pairs[static_cast<std::size_t>(r.pair) - 1];
    const std::string as_given = escaped("pair " + std::to_string(r.pair) + " '" +
                                         p.pair.keyword + "=" + p.pair.value + "': ");
    if (message.rfind(as_given, 0) == 0) {
      message = pair_head(static_cast<std::size_t>(r.pair), p) + message.substr(as_given.size());
    }
  }
  if (r.file.fault == host::FileResult::Fault::kTimesNotOwner) message += " (--touch)";
  if (r.code == km5brand::Code::kWrongIdentifier) {
    message += "; give the stored one with --id (see km5 show)";
    if (request.have_id) message += ", or leave --id out";
  }
  return message;
}

void print_changes(const std::vector<SlotView>& before, const std::vector<SlotView>& after) {
  int changed = 0;
  for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
    const SlotView &o = before[i], &n = after[i];
    bool renamed = o.name != n.name;
    if (!renamed && shown_value(o) == shown_value(n)) continue;
    ++changed;
    std::printf("%3d  %-10s  %s -> %s%s\n", n.number, escaped(n.name).c_str(),
                shown_value(o).c_str(), shown_value(n).c_str(),
                renamed ? "  (new user keyword)" : "");
  }
  if (changed == 0) std::printf("no slot changed\n");
}

}  // namespace

int brand_command(const Args& args) {
  Request request;
  std::vector<std::string> positional;
  if (int status = read_options(args, request, positional)) return status;
  if (int status = read_pairs(positional, request)) return status;
  if (int status = refuse_control_bytes(request)) return status;

  std::vector<km5brand::Pair> pairs;
  for (const WrittenPair& p : request.pairs) pairs.push_back(p.pair);
  km5brand::Result r =
      request.have_id ? km5brand::brand_file(request.file, pairs, request.id, !request.touch)
                      : km5brand::brand_file_as_stored(request.file, pairs, !request.touch);
  if (!r.ok()) return report_failure(failure_message(r, request), r.code);
  std::printf("%s: branded\n", escaped(km5brand::causes::shown(request.file)).c_str());
  if (!r.note.empty()) std::printf("note: %s\n", escaped(r.note).c_str());
  print_changes(slot_views(*r.before), slot_views(*r.after));
  return 0;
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
      "  KEYWORD=VALUE  a slot name (F, SWAPPATH, EVAR, SERIAL...) or a user keyword and its\n"
      "                 value; ':' may stand for '='; keywords and values are upper-cased;\n"
      "                 switches take ON or OFF\n"
      "  --id ID        the brand identifier; by default the name of FILE's first user\n"
      "                 keyword (see km5 show), which it must equal\n"
      "  --touch        let the file's modification time change (kept by default)\n\n"
      "On success prints each slot that changed with its old and new value. On failure prints\n"
      "the reason and exits with the brander's result code without its sign:\n"
      "  2 cannot open, 3 not an executable, 4 no memory, 5 read failed, 6 no settings block,\n"
      "  7 write failed, 8 wrong identifier, 9 user keywords full, 10 pair refused.\n"
      "Usage errors exit with 64.\n",
      kUsageLine);
}

}  // namespace km5tool
