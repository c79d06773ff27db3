// km5 brand: stamps keyword/value pairs into an executable through KM_BRAND and shows what
// changed, or says in plain words why nothing was.
#include <cstdio>
#include <cstring>
#include <string>

#include "brander/pairs.h"
#include "host/extend.h"
#include "host/text.h"
#include "tools/commands.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

constexpr const char* kUsageLine = "usage: km5 brand FILE KEYWORD=VALUE... [--id ID] [--touch]";

struct Pair {
  std::string keyword, value, written;
};

int usage_error(const std::string& why) {
  std::fprintf(stderr, "km5: brand: %s\n%s\n", why.c_str(), kUsageLine);
  return kUsage;
}

// A control byte in a keyword or value can only be a slip (a pasted tab or line end, a terminal
// sequence): no settings source carries one, and the program would pass it on to its host as
// part of a path or name. Says which, or "".
std::string control_byte(const Pair& p) {
  for (const auto* part : {&p.keyword, &p.value}) {
    for (unsigned char c : *part) {
      if (!host::is_control_byte(c)) continue;
      return std::string(part == &p.keyword ? "the keyword" : "the value") +
             " holds the control byte " + host::hex_byte(c);
    }
  }
  return "";
}

// Why the pair at index failed, found by applying the pairs to a copy of the stored block.
std::string pair_failure(km5brand::StoredBlock block, const std::vector<Pair>& pairs) {
  km5brand::PairState state;
  for (std::size_t n = 0; n < pairs.size(); ++n) {
    const Pair& p = pairs[n];
    int rc = km5brand::apply_pair(block.body(), block.layout, p.keyword, p.value, state);
    if (rc == 0) continue;
    std::string k = host::ascii_upper(p.keyword), v = host::ascii_upper(p.value);
    std::string head = "pair " + std::to_string(n + 1) + " '" + escaped(p.written) + "': ";
    if (rc == km5brand::kAllUserKeywordsTaken) {
      return head + k + " would be a sixth user keyword, and all five are taken by other names; "
             "nothing was written";
    }
    if (k.empty()) return head + "the keyword is empty";
    if (k.size() > km5brand::kKeywordMax) return head + "keywords have at most 10 characters";
    if (v.size() > km5brand::kValueMax) return head + "values have at most 32 characters";
    for (const SlotView& s : slot_views(block)) {
      std::size_t i = static_cast<std::size_t>(s.number - 1);
      const char* stored = reinterpret_cast<const char*>(block.body() + block.layout.name_at[i]);
      if (i == km5::SERIAL || std::string(stored, strnlen(stored, 11)) != k) continue;
      if (s.kind == km5::kSwitch) return head + k + " is a switch: give ON or OFF";
      if (s.kind == km5::kNumber && v.find_first_not_of("0123456789") != std::string::npos) {
        return head + k + " takes a number (digits only)";
      }
      // A user keyword reached by its full name carries the name's filling spaces.
      return head + std::string(host::drop_trailing_spaces(k)) + " holds at most " +
             std::to_string(block.layout.capacity(i)) +
             " characters";
    }
    return head + "refused";
  }
  return "";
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
  std::vector<std::string> positional;
  std::string id;
  bool have_id = false, touch = false, options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--touch") {
      touch = true;
    } else if (options && a == "--id") {
      if (i + 1 >= args.size()) return usage_error("--id needs a value");
      id = args[++i];
      have_id = true;
    } else if (options && a.rfind("--id=", 0) == 0) {
      id = a.substr(5);
      have_id = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option '" + escaped(a) + "'");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() < 2) return usage_error("give a FILE and at least one KEYWORD=VALUE");
  const std::string& file = positional[0];

  std::vector<Pair> pairs;
  host::Array items;
  for (std::size_t i = 1; i < positional.size(); ++i) {
    const std::string& w = positional[i];
    std::size_t cut = w.find_first_of("=:");
    if (cut == std::string::npos) {
      return usage_error("'" + escaped(w) + "' is not KEYWORD=VALUE (or KEYWORD:VALUE)");
    }
    pairs.push_back({w.substr(0, cut), w.substr(cut + 1), w});
    items.push_back(host::Item::array({host::Item::text(pairs.back().keyword),
                                       host::Item::text(pairs.back().value)}));
  }

  for (std::size_t n = 0; n < pairs.size(); ++n) {
    if (std::string why = control_byte(pairs[n]); !why.empty()) {
      return report_failure("pair " + std::to_string(n + 1) + " '" + escaped(pairs[n].written) +
                                "': " + why + "; nothing was written",
                            km5brand::kInvalidPair);
    }
  }

  km5brand::StoredBlock before;
  bool readable = km5brand::read_stored(file, before) == km5brand::kOk;
  if (!have_id && readable) {
    std::string stored(reinterpret_cast<const char*>(before.body() + km5::kUdkNamesAt), 10);
    id = stored.substr(0, stored.find_first_of(std::string(" \0", 2)));
  }

  host::Item result = host::call("KM_BRAND", {host::Item::text(file), host::Item::array(items),
                                              host::Item::text(id), host::Item::logical(!touch)});
  int code = static_cast<int>(result.num());
  if (code != km5brand::kOk) {
    std::string message = code_message(code, file);
    if ((code == km5brand::kInvalidPair || code == km5brand::kUserKeywordsFull) && readable) {
      std::string why = pair_failure(before, pairs);
      if (!why.empty()) message = why;
    }
    if (code == km5brand::kWrongIdentifier && have_id) {
      message = "the brand identifier '" + escaped(id) + "' does not match the first user "
                "keyword stored in " + escaped(file) + "; give the stored one with --id (see "
                "km5 show), or leave --id out";
    }
    return report_failure(message, code);
  }

  km5brand::StoredBlock after;
  if (km5brand::read_stored(file, after) != km5brand::kOk) {
    std::printf("%s: branded\n", escaped(file).c_str());
    return 0;
  }
  std::printf("%s: branded\n", escaped(file).c_str());
  print_changes(slot_views(before), slot_views(after));
  return 0;
}

void brand_help() {
  std::printf(
      "%s\n\n"
      "Writes new settings into FILE, an executable built with the library, all or nothing:\n"
      "on any failure FILE is left as it was. The changed file is written beside FILE and\n"
      "renamed over it (a symbolic link is followed), so a running program can be branded.\n"
      "The values take effect the next time the program starts.\n\n"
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
