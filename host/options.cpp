// The host's own option lookups and the swap of their entries.
#include "host/options.h"

#include <signal.h>

#include <string>
#include <string_view>

#include "host/env.h"
#include "host/state.h"
#include "host/text.h"

namespace host {
namespace {

// Answers live for the rest of the run, as the entry's contract asks.
const char* keep(std::string_view value) {
  // Each match adds an entry, even for a repeated keyword. The container must not move its strings
  // as it grows, as a short string may hold its text inside the object.
  return detail::state().answers.emplace_back(value).c_str();
}

// One "KEYWORD:VALUE" or "KEYWORD" entry; the value when the keyword matches.
const char* match_entry(std::string_view entry, std::string_view keyword) {
  std::size_t colon = entry.find(':');
  std::string_view name = entry.substr(0, colon);
  if (!equal_ignoring_case(name, keyword)) return nullptr;
  // A bare keyword answers with empty text, not nullptr, so it counts as found. Only the first
  // colon splits: "A:b:c" gives "b:c".
  return keep(colon == std::string_view::npos ? std::string_view{} : entry.substr(colon + 1));
}

}  // namespace

const char* host_text_lookup(const char* keyword) {
  std::string_view key(keyword ? keyword : "");
  if (key.empty()) return nullptr;
  // The first match wins, so an argument overrides the same keyword in the variable.
  for (const std::string& arg : args()) {
    if (arg.size() >= 2 && arg.compare(0, 2, "//") == 0) {
      if (const char* v = match_entry(std::string_view(arg).substr(2), key)) return v;
    }
  }
  std::string clipper = env_value("CLIPPER");
  std::string_view rest(clipper);
  while (!rest.empty()) {
    std::size_t cut = rest.find_first_of("; ");
    std::string_view entry = rest.substr(0, cut);
    // Two separators in a row, as in "A:1; B:2", leave an empty entry between them.
    if (!entry.empty()) {
      if (const char* v = match_entry(entry, key)) return v;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return nullptr;
}

std::int16_t number_from_answer(const char* answer) {
  if (!answer) return -1;
  // Reduced to 16 bits at each digit: "40000" reads as -25536, and "65535" as -1, the same as an
  // absent option. Text without leading digits, such as the empty answer of a bare keyword, gives
  // 0.
  std::uint16_t n = 0;
  for (const char* p = answer; *p >= '0' && *p <= '9'; ++p) {
    n = static_cast<std::uint16_t>(n * 10u + static_cast<unsigned>(*p - '0'));
  }
  return static_cast<std::int16_t>(n);
}

std::int16_t host_numeric_lookup(const char* keyword) {
  return number_from_answer(host_text_lookup(keyword));
}

const char* option_text(const char* keyword) { return detail::state().text_entry(keyword); }
std::int16_t option_number(const char* keyword) { return detail::state().numeric_entry(keyword); }

void replace_lookups(TextLookup text, NumericLookup numeric) {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  detail::state().text_entry = text;
  detail::state().numeric_entry = numeric;
  // Puts back the caller's mask instead of unblocking everything, so signals blocked before the
  // call stay blocked.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace host
